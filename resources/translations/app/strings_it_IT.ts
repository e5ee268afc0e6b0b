<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it_IT">
<context>
    <name>ApplicationServices</name>
    <message>
        <source>Invalid site URL detected, please check your settings.</source>
        <translation>Rilevato URL del sito non valido, controlla le impostazioni.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>The application data directory can&apos;t be created. Some functions might not work properly. Contact your IT department.</source>
        <translation>Impossibile creare la cartella dei dati dell&apos;applicazione. Alcune funzioni potrebbero non funzionare correttamente. Contatta il tuo reparto IT.</translation>
    </message>
    <message>
        <source>The update could not be started. Please try again later.</source>
        <translation>Impossibile avviare l&apos;aggiornamento. Riprova più tardi.</translation>
    </message>
    <message>
        <source>A newer version of the application is available. Do you want to download it now?</source>
        <translation>È disponibile una versione più recente dell&apos;applicazione. Vuoi scaricarla ora?</translation>
    </message>
    <message>
        <source>New version available. To keep using the application, you need to update it to the latest version.</source>
        <translation>Nuova versione disponibile. Per continuare a usare l&apos;applicazione, devi aggiornarla all&apos;ultima versione.</translation>
    </message>
    <message>
        <source>Update now</source>
        <translation>Aggiorna ora</translation>
    </message>
    <message>
        <source>Update on close</source>
        <translation>Aggiorna alla chiusura</translation>
    </message>
    <message>
        <source>The current %1 installation seems to be missing essential files.&lt;br&gt;&lt;br&gt;You can try automatic repair or ignoring this error. If these don&apos;t work, you need to re-install the application.&lt;br&gt;&lt;br&gt;For installation instructions, see the &lt;a href=&apos;%2&apos;&gt;related support article&lt;/a&gt;.</source>
        <translation>Sembra che all&apos;installazione attuale di %1 manchino file essenziali.&lt;br&gt;&lt;br&gt;Puoi tentare la riparazione automatica o ignorare questo errore. Se non funziona, devi reinstallare l&apos;applicazione.&lt;br&gt;&lt;br&gt;Per le istruzioni di installazione, consulta l&apos;&lt;a href=&apos;%2&apos;&gt;articolo di supporto relativo&lt;/a&gt;.</translation>
    </message>
    <message>
        <source>Automatic repair</source>
        <translation>Riparazione automatica</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Esci</translation>
    </message>
    <message>
        <source>Ignore</source>
        <translation>Ignora</translation>
    </message>
    <message>
        <source>The application crash handling component can&apos;t be set up properly.</source>
        <translation>Non è possibile configurare correttamente il componente di gestione degli arresti anomali dell&apos;applicazione.</translation>
    </message>
</context>
<context>
    <name>Utils</name>
    <message>
        <source>GB</source>
        <translation>GB</translation>
    </message>
    <message>
        <source>MB</source>
        <translation>MB</translation>
    </message>
    <message>
        <source>KB</source>
        <translation>KB</translation>
    </message>
    <message>
        <source>B</source>
        <translation>B</translation>
    </message>
</context>
</TS>
