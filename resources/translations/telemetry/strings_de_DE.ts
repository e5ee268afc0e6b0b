<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>ChartWithApplicationEventsAndRunTime</name>
    <message>
        <source>Events</source>
        <translation>Ereignisse</translation>
    </message>
    <message>
        <source>Started</source>
        <translation>Gestartet</translation>
    </message>
    <message>
        <source>Run time (s)</source>
        <translation>Laufzeit (s)</translation>
    </message>
</context>
<context>
    <name>TelemetryBrowser</name>
    <message>
        <source>Telemetry Browser</source>
        <translation>Telemetrie-Browser</translation>
    </message>
    <message>
        <source>Database</source>
        <translation>Datenbank</translation>
    </message>
    <message>
        <source>File path:</source>
        <translation>Dateipfad:</translation>
    </message>
    <message>
        <source>Instance:</source>
        <translation>Instanz:</translation>
    </message>
    <message>
        <source>Summary</source>
        <translation>Zusammenfassung</translation>
    </message>
    <message>
        <source>Events:</source>
        <translation>Ereignisse:</translation>
    </message>
    <message>
        <source>Process IDs:</source>
        <translation>Prozess-IDs:</translation>
    </message>
    <message>
        <source>Application events:</source>
        <translation>Anwendungsereignisse:</translation>
    </message>
    <message>
        <source>Start time:</source>
        <translation>Startzeit:</translation>
    </message>
    <message>
        <source>End time:</source>
        <translation>Endzeit:</translation>
    </message>
    <message>
        <source>Run time:</source>
        <translation>Laufzeit:</translation>
    </message>
    <message>
        <source>CPU logical core count:</source>
        <translation>Anzahl logischer CPU-Kerne:</translation>
    </message>
    <message>
        <source>CPU frequency (MHz):</source>
        <translation>CPU-Frequenz (MHz):</translation>
    </message>
    <message>
        <source>RAM size (MiB):</source>
        <translation>RAM-Größe (MiB):</translation>
    </message>
    <message>
        <source>RAM usage (%):</source>
        <translation>RAM-Auslastung (%):</translation>
    </message>
    <message>
        <source>Process Memory</source>
        <translation>Prozessspeicher</translation>
    </message>
    <message>
        <source>Process CPU</source>
        <translation>Prozess-CPU</translation>
    </message>
    <message>
        <source>Process GPU Time</source>
        <translation>Prozess-GPU-Zeit</translation>
    </message>
    <message>
        <source>Process GPU Memory</source>
        <translation>Prozess-GPU-Speicher</translation>
    </message>
    <message>
        <source>Page File</source>
        <translation>Auslagerungsdatei</translation>
    </message>
    <message>
        <source>Physical Memory</source>
        <translation>Physischer Speicher</translation>
    </message>
    <message>
        <source>CPU Frequency</source>
        <translation>CPU-Frequenz</translation>
    </message>
    <message>
        <source>GPU Time</source>
        <translation>GPU-Zeit</translation>
    </message>
    <message>
        <source>GPU Memory</source>
        <translation>GPU-Speicher</translation>
    </message>
    <message>
        <source>Load current events</source>
        <translation>Aktuelle Ereignisse laden</translation>
    </message>
    <message>
        <source>Load database file</source>
        <translation>Datenbankdatei laden</translation>
    </message>
    <message>
        <source>Mean: %1, Min: %2, Max: %3</source>
        <translation>Mittelwert: %1, Min.: %2, Max.: %3</translation>
    </message>
    <message>
        <source>The telemetry database in %1 could not be opened.</source>
        <translation>Die Telemetriedatenbank in %1 konnte nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>Open database file</source>
        <translation>Datenbankdatei öffnen</translation>
    </message>
    <message>
        <source>the file cannot be read (%1)</source>
        <translation>die Datei kann nicht gelesen werden (%1)</translation>
    </message>
    <message>
        <source>it declares more than %1 MiB of data</source>
        <translation>sie gibt mehr als %1 MiB Daten an</translation>
    </message>
    <message>
        <source>it is not a telemetry export file</source>
        <translation>sie ist keine Telemetrie-Exportdatei</translation>
    </message>
    <message>
        <source>it declares far more data than it holds</source>
        <translation>sie gibt weit mehr Daten an, als sie enthält</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Decompressing %p%</source>
        <translation>Wird entpackt: %p%</translation>
    </message>
    <message>
        <source>Reading events %p%</source>
        <translation>Ereignisse werden gelesen: %p%</translation>
    </message>
    <message>
        <source>its decompressed copy cannot be written (%1)</source>
        <translation>ihre entpackte Kopie kann nicht geschrieben werden (%1)</translation>
    </message>
    <message>
        <source>it does not hold an undamaged database</source>
        <translation>sie enthält keine unbeschädigte Datenbank</translation>
    </message>
    <message>
        <source>it holds a database without the telemetry tables</source>
        <translation>sie enthält eine Datenbank ohne die Telemetrietabellen</translation>
    </message>
    <message>
        <source>The file %1 could not be loaded: %2.</source>
        <translation>Die Datei %1 konnte nicht geladen werden: %2.</translation>
    </message>
    <message>
        <source>The events of the instance %1 could not be read.</source>
        <translation>Die Ereignisse der Instanz %1 konnten nicht gelesen werden.</translation>
    </message>
    <message>
        <source>Reset zoom</source>
        <translation>Zoom zurücksetzen</translation>
    </message>
    <message>
        <source>X=%1; Y=%2, Series=%3</source>
        <translation>X=%1; Y=%2, Reihe=%3</translation>
    </message>
    <message>
        <source>Working set size (MiB)</source>
        <translation>Größe des Working Sets (MiB)</translation>
    </message>
    <message>
        <source>Peak (%1)</source>
        <translation>Spitze (%1)</translation>
    </message>
    <message>
        <source>Current (%1)</source>
        <translation>Aktuell (%1)</translation>
    </message>
    <message>
        <source>CPU Time (%)</source>
        <translation>CPU-Zeit (%)</translation>
    </message>
    <message>
        <source>CPU Time (%1)</source>
        <translation>CPU-Zeit (%1)</translation>
    </message>
    <message>
        <source>GPU Time (%)</source>
        <translation>GPU-Zeit (%)</translation>
    </message>
    <message>
        <source>GPU Memory (MiB)</source>
        <translation>GPU-Speicher (MiB)</translation>
    </message>
    <message>
        <source>Local</source>
        <translation>Lokal</translation>
    </message>
    <message>
        <source>Shared</source>
        <translation>Gemeinsam</translation>
    </message>
    <message>
        <source>Size (MiB)</source>
        <translation>Größe (MiB)</translation>
    </message>
    <message>
        <source>Total</source>
        <translation>Gesamt</translation>
    </message>
    <message>
        <source>Available</source>
        <translation>Verfügbar</translation>
    </message>
    <message>
        <source>Frequency (MHz)</source>
        <translation>Frequenz (MHz)</translation>
    </message>
    <message>
        <source>Memory</source>
        <translation>Speicher</translation>
    </message>
</context>
</TS>
