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
</TS>
