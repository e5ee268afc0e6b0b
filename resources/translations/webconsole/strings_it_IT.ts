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
<context>
    <name>PrintDialog</name>
    <message>
        <source>Print</source>
        <translation>Stampa</translation>
    </message>
    <message>
        <source>0 pages</source>
        <translation>0 pagine</translation>
    </message>
    <message>
        <source>Destination</source>
        <translation>Destinazione</translation>
    </message>
    <message>
        <source>Pages</source>
        <translation>Pagine</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Tutte</translation>
    </message>
    <message>
        <source>Even</source>
        <translation>Pari</translation>
    </message>
    <message>
        <source>Odd</source>
        <translation>Dispari</translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>Personalizzato</translation>
    </message>
    <message>
        <source>e.g. 2-6, 9, 12-16</source>
        <translation>ad es. 2-6, 9, 12-16</translation>
    </message>
    <message>
        <source>Set</source>
        <translation>Applica</translation>
    </message>
    <message>
        <source>Resolution</source>
        <translation>Risoluzione</translation>
    </message>
    <message>
        <source>dpi</source>
        <translation>dpi</translation>
    </message>
    <message>
        <source>Page setup</source>
        <translation>Imposta pagina</translation>
    </message>
    <message>
        <source>Save to PDF</source>
        <translation>Salva come PDF</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Salva</translation>
    </message>
    <message>
        <source>page</source>
        <translation>pagina</translation>
    </message>
    <message>
        <source>pages</source>
        <translation>pagine</translation>
    </message>
    <message>
        <source>Rendering page %1 (%2 of %3)</source>
        <translation>Elaborazione della pagina %1 (%2 di %3)</translation>
    </message>
    <message>
        <source>Printing...</source>
        <translation>Stampa in corso...</translation>
    </message>
    <message>
        <source>Printing failed</source>
        <translation>Stampa non riuscita</translation>
    </message>
</context>
<context>
    <name>PrintDialogProgressOverlay</name>
    <message>
        <source>Generating preview...</source>
        <translation>Generazione dell&apos;anteprima...</translation>
    </message>
</context>
<context>
    <name>WebZeruvevView</name>
    <message>
        <source>Save to PDF</source>
        <translation>Salva come PDF</translation>
    </message>
    <message>
        <source>Failed to save PDF at the selected location</source>
        <translation>Impossibile salvare il PDF nella posizione selezionata</translation>
    </message>
</context>
<context>
    <name>PdfRenderWorker</name>
    <message>
        <source>The printer could not be opened.</source>
        <translation>Impossibile aprire la stampante.</translation>
    </message>
</context>
<context>
    <name>DownloadController</name>
    <message>
        <source>The downloads folder %1 cannot be written. Choose another one in Preferences.</source>
        <translation>Impossibile scrivere nella cartella dei download %1. Scegline un&apos;altra nelle Preferenze.</translation>
    </message>
    <message>
        <source>The connection broke off before the whole file arrived.</source>
        <translation>La connessione si è interrotta prima che arrivasse l&apos;intero file.</translation>
    </message>
    <message>
        <source>The download was interrupted (reason %1).</source>
        <translation>Il download è stato interrotto (motivo %1).</translation>
    </message>
</context>
</TS>
