<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it_IT">
<context>
    <name>BetaDownloadsMenuController</name>
    <message>
        <source>%1 (%2% completed)</source>
        <translation>%1 (%2% completato)</translation>
    </message>
    <message>
        <source>%1 (Canceled)</source>
        <translation>%1 (Annullato)</translation>
    </message>
    <message>
        <source>%1 (Failed)</source>
        <translation>%1 (Non riuscito)</translation>
    </message>
    <message>
        <source>No downloads available yet</source>
        <translation>Nessun download ancora disponibile</translation>
    </message>
</context>
<context>
    <name>WebZeruvevView</name>
    <message>
        <source>Exit full screen</source>
        <translation>Esci da schermo intero</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copia</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>Taglia</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>Incolla</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Indietro</translation>
    </message>
    <message>
        <source>Forward</source>
        <translation>Avanti</translation>
    </message>
    <message>
        <source>Repair...</source>
        <translation>Ripara...</translation>
    </message>
    <message>
        <source>Reload</source>
        <translation>Ricarica</translation>
    </message>
    <message>
        <source>Export logs...</source>
        <translation>Esporta log...</translation>
    </message>
    <message>
        <source>Export diagnostic data...</source>
        <translation>Esporta dati diagnostici...</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Informazioni</translation>
    </message>
    <message>
        <source>File Manager room ID: %1.

The ID was automatically copied to the clipboard.</source>
        <translation>ID della stanza del gestore file: %1.

L'ID è stato copiato automaticamente negli appunti.</translation>
    </message>
    <message>
        <source>WebEngine Render Process terminated. Status: %1. ExitCode: %2.</source>
        <translation>Processo di rendering WebEngine terminato. Stato: %1. Codice di uscita: %2.</translation>
    </message>
    <message>
        <source>WebEngine Render Process crashed. Please visit our support page for possible solutions: </source>
        <translation>Il processo di rendering WebEngine si è arrestato in modo anomalo. Visita la nostra pagina di supporto per possibili soluzioni: </translation>
    </message>
</context>
</TS>
