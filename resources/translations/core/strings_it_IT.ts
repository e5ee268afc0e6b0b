<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it_IT">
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
</context>
<context>
    <name>StorageAlert</name>
    <message>
        <source>Your settings cannot be saved: the disk may be full or the configuration folder read-only. Changes made now are lost when the application closes.</source>
        <translation>Impossibile salvare le impostazioni: il disco potrebbe essere pieno o la cartella di configurazione di sola lettura. Le modifiche apportate ora andranno perse alla chiusura dell&apos;applicazione.</translation>
    </message>
    <message>
        <source>The log file cannot be written: the disk may be full. Problems that occur now may not be found later.</source>
        <translation>Impossibile scrivere il file di registro: il disco potrebbe essere pieno. I problemi che si verificano ora potrebbero non essere rintracciabili in seguito.</translation>
    </message>
    <message>
        <source>The application&apos;s data cannot be saved: the disk may be full or the data folder read-only. Stored web console data, usage data and crash reports may be lost.</source>
        <translation>Impossibile salvare i dati dell&apos;applicazione: il disco potrebbe essere pieno o la cartella dei dati di sola lettura. I dati salvati della console web, i dati di utilizzo e i report sugli arresti anomali potrebbero andare persi.</translation>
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
<context>
    <name>Logging</name>
    <message>
        <source>Log not exported</source>
        <translation>Registro non esportato</translation>
    </message>
    <message>
        <source>Name already taken</source>
        <translation>Nome già in uso</translation>
    </message>
    <message>
        <source>A file named &quot;%1&quot; already exists in that folder. Please choose another name.</source>
        <translation>In quella cartella esiste già un file denominato «%1». Scegli un altro nome.</translation>
    </message>
    <message>
        <source>The log could not be saved as:</source>
        <translation>Impossibile salvare il registro come:</translation>
    </message>
    <message>
        <source>Log exported</source>
        <translation>Registro esportato</translation>
    </message>
    <message>
        <source>The log was saved as:</source>
        <translation>Il registro è stato salvato come:</translation>
    </message>
</context>
</TS>
