<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it_IT">
<context>
    <name>ChartWithApplicationEventsAndRunTime</name>
    <message>
        <source>Events</source>
        <translation>Eventi</translation>
    </message>
    <message>
        <source>Started</source>
        <translation>Avviato</translation>
    </message>
    <message>
        <source>Run time (s)</source>
        <translation>Tempo di esecuzione (s)</translation>
    </message>
</context>
<context>
    <name>TelemetryBrowser</name>
    <message>
        <source>Telemetry Browser</source>
        <translation>Browser della telemetria</translation>
    </message>
    <message>
        <source>Database</source>
        <translation>Database</translation>
    </message>
    <message>
        <source>File path:</source>
        <translation>Percorso del file:</translation>
    </message>
    <message>
        <source>Instance:</source>
        <translation>Istanza:</translation>
    </message>
    <message>
        <source>Summary</source>
        <translation>Riepilogo</translation>
    </message>
    <message>
        <source>Events:</source>
        <translation>Eventi:</translation>
    </message>
    <message>
        <source>Process IDs:</source>
        <translation>ID dei processi:</translation>
    </message>
    <message>
        <source>Application events:</source>
        <translation>Eventi dell&apos;applicazione:</translation>
    </message>
    <message>
        <source>Start time:</source>
        <translation>Ora di inizio:</translation>
    </message>
    <message>
        <source>End time:</source>
        <translation>Ora di fine:</translation>
    </message>
    <message>
        <source>Run time:</source>
        <translation>Tempo di esecuzione:</translation>
    </message>
    <message>
        <source>CPU logical core count:</source>
        <translation>Numero di core logici della CPU:</translation>
    </message>
    <message>
        <source>CPU frequency (MHz):</source>
        <translation>Frequenza della CPU (MHz):</translation>
    </message>
    <message>
        <source>RAM size (MiB):</source>
        <translation>Dimensione della RAM (MiB):</translation>
    </message>
    <message>
        <source>RAM usage (%):</source>
        <translation>Utilizzo della RAM (%):</translation>
    </message>
    <message>
        <source>Process Memory</source>
        <translation>Memoria dei processi</translation>
    </message>
    <message>
        <source>Process CPU</source>
        <translation>CPU dei processi</translation>
    </message>
    <message>
        <source>Process GPU Time</source>
        <translation>Tempo GPU dei processi</translation>
    </message>
    <message>
        <source>Process GPU Memory</source>
        <translation>Memoria GPU dei processi</translation>
    </message>
    <message>
        <source>Page File</source>
        <translation>File di paging</translation>
    </message>
    <message>
        <source>Physical Memory</source>
        <translation>Memoria fisica</translation>
    </message>
    <message>
        <source>CPU Frequency</source>
        <translation>Frequenza della CPU</translation>
    </message>
    <message>
        <source>GPU Time</source>
        <translation>Tempo GPU</translation>
    </message>
    <message>
        <source>GPU Memory</source>
        <translation>Memoria GPU</translation>
    </message>
    <message>
        <source>Load current events</source>
        <translation>Carica gli eventi correnti</translation>
    </message>
    <message>
        <source>Load database file</source>
        <translation>Carica file di database</translation>
    </message>
    <message>
        <source>Mean: %1, Min: %2, Max: %3</source>
        <translation>Media: %1, min.: %2, max.: %3</translation>
    </message>
    <message>
        <source>The telemetry database in %1 could not be opened.</source>
        <translation>Impossibile aprire il database della telemetria in %1.</translation>
    </message>
    <message>
        <source>Open database file</source>
        <translation>Apri file di database</translation>
    </message>
    <message>
        <source>the file cannot be read (%1)</source>
        <translation>il file non può essere letto (%1)</translation>
    </message>
    <message>
        <source>it declares more than %1 MiB of data</source>
        <translation>dichiara più di %1 MiB di dati</translation>
    </message>
    <message>
        <source>it is not a telemetry export file</source>
        <translation>non è un file di esportazione della telemetria</translation>
    </message>
    <message>
        <source>it declares far more data than it holds</source>
        <translation>dichiara molti più dati di quanti ne contenga</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annulla</translation>
    </message>
    <message>
        <source>Decompressing %p%</source>
        <translation>Decompressione: %p%</translation>
    </message>
    <message>
        <source>Reading events %p%</source>
        <translation>Lettura degli eventi: %p%</translation>
    </message>
    <message>
        <source>its decompressed copy cannot be written (%1)</source>
        <translation>la sua copia decompressa non può essere scritta (%1)</translation>
    </message>
    <message>
        <source>it does not hold an undamaged database</source>
        <translation>non contiene un database integro</translation>
    </message>
    <message>
        <source>it holds a database without the telemetry tables</source>
        <translation>contiene un database senza le tabelle della telemetria</translation>
    </message>
    <message>
        <source>The file %1 could not be loaded: %2.</source>
        <translation>Impossibile caricare il file %1: %2.</translation>
    </message>
    <message>
        <source>The events of the instance %1 could not be read.</source>
        <translation>Impossibile leggere gli eventi dell&apos;istanza %1.</translation>
    </message>
    <message>
        <source>Reset zoom</source>
        <translation>Reimposta lo zoom</translation>
    </message>
    <message>
        <source>X=%1; Y=%2, Series=%3</source>
        <translation>X=%1; Y=%2, Serie=%3</translation>
    </message>
    <message>
        <source>Working set size (MiB)</source>
        <translation>Dimensione del working set (MiB)</translation>
    </message>
    <message>
        <source>Peak (%1)</source>
        <translation>Picco (%1)</translation>
    </message>
    <message>
        <source>Current (%1)</source>
        <translation>Corrente (%1)</translation>
    </message>
    <message>
        <source>CPU Time (%)</source>
        <translation>Tempo CPU (%)</translation>
    </message>
    <message>
        <source>CPU Time (%1)</source>
        <translation>Tempo CPU (%1)</translation>
    </message>
    <message>
        <source>GPU Time (%)</source>
        <translation>Tempo GPU (%)</translation>
    </message>
    <message>
        <source>GPU Memory (MiB)</source>
        <translation>Memoria GPU (MiB)</translation>
    </message>
    <message>
        <source>Local</source>
        <translation>Locale</translation>
    </message>
    <message>
        <source>Shared</source>
        <translation>Condivisa</translation>
    </message>
    <message>
        <source>Size (MiB)</source>
        <translation>Dimensione (MiB)</translation>
    </message>
    <message>
        <source>Total</source>
        <translation>Totale</translation>
    </message>
    <message>
        <source>Available</source>
        <translation>Disponibile</translation>
    </message>
    <message>
        <source>Frequency (MHz)</source>
        <translation>Frequenza (MHz)</translation>
    </message>
    <message>
        <source>Memory</source>
        <translation>Memoria</translation>
    </message>
</context>
</TS>
