<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES">
<context>
    <name>ChartWithApplicationEventsAndRunTime</name>
    <message>
        <source>Events</source>
        <translation>Eventos</translation>
    </message>
    <message>
        <source>Started</source>
        <translation>Iniciado</translation>
    </message>
    <message>
        <source>Run time (s)</source>
        <translation>Tiempo de ejecución (s)</translation>
    </message>
</context>
<context>
    <name>TelemetryBrowser</name>
    <message>
        <source>Telemetry Browser</source>
        <translation>Explorador de telemetría</translation>
    </message>
    <message>
        <source>Database</source>
        <translation>Base de datos</translation>
    </message>
    <message>
        <source>File path:</source>
        <translation>Ruta del archivo:</translation>
    </message>
    <message>
        <source>Instance:</source>
        <translation>Instancia:</translation>
    </message>
    <message>
        <source>Summary</source>
        <translation>Resumen</translation>
    </message>
    <message>
        <source>Events:</source>
        <translation>Eventos:</translation>
    </message>
    <message>
        <source>Process IDs:</source>
        <translation>ID de procesos:</translation>
    </message>
    <message>
        <source>Application events:</source>
        <translation>Eventos de la aplicación:</translation>
    </message>
    <message>
        <source>Start time:</source>
        <translation>Hora de inicio:</translation>
    </message>
    <message>
        <source>End time:</source>
        <translation>Hora de fin:</translation>
    </message>
    <message>
        <source>Run time:</source>
        <translation>Tiempo de ejecución:</translation>
    </message>
    <message>
        <source>CPU logical core count:</source>
        <translation>Número de núcleos lógicos de CPU:</translation>
    </message>
    <message>
        <source>CPU frequency (MHz):</source>
        <translation>Frecuencia de CPU (MHz):</translation>
    </message>
    <message>
        <source>RAM size (MiB):</source>
        <translation>Tamaño de RAM (MiB):</translation>
    </message>
    <message>
        <source>RAM usage (%):</source>
        <translation>Uso de RAM (%):</translation>
    </message>
    <message>
        <source>Process Memory</source>
        <translation>Memoria del proceso</translation>
    </message>
    <message>
        <source>Process CPU</source>
        <translation>CPU del proceso</translation>
    </message>
    <message>
        <source>Process GPU Time</source>
        <translation>Tiempo de GPU del proceso</translation>
    </message>
    <message>
        <source>Process GPU Memory</source>
        <translation>Memoria de GPU del proceso</translation>
    </message>
    <message>
        <source>Page File</source>
        <translation>Archivo de paginación</translation>
    </message>
    <message>
        <source>Physical Memory</source>
        <translation>Memoria física</translation>
    </message>
    <message>
        <source>CPU Frequency</source>
        <translation>Frecuencia de CPU</translation>
    </message>
    <message>
        <source>GPU Time</source>
        <translation>Tiempo de GPU</translation>
    </message>
    <message>
        <source>GPU Memory</source>
        <translation>Memoria de GPU</translation>
    </message>
    <message>
        <source>Load current events</source>
        <translation>Cargar eventos actuales</translation>
    </message>
    <message>
        <source>Load database file</source>
        <translation>Cargar archivo de base de datos</translation>
    </message>
    <message>
        <source>Mean: %1, Min: %2, Max: %3</source>
        <translation>Media: %1, mín.: %2, máx.: %3</translation>
    </message>
    <message>
        <source>The telemetry database in %1 could not be opened.</source>
        <translation>No se pudo abrir la base de datos de telemetría de %1.</translation>
    </message>
    <message>
        <source>Open database file</source>
        <translation>Abrir archivo de base de datos</translation>
    </message>
    <message>
        <source>the file cannot be read (%1)</source>
        <translation>el archivo no se puede leer (%1)</translation>
    </message>
    <message>
        <source>it declares more than %1 MiB of data</source>
        <translation>declara más de %1 MiB de datos</translation>
    </message>
    <message>
        <source>it is not a telemetry export file</source>
        <translation>no es un archivo de exportación de telemetría</translation>
    </message>
    <message>
        <source>it declares far more data than it holds</source>
        <translation>declara muchos más datos de los que contiene</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Decompressing %p%</source>
        <translation>Descomprimiendo: %p%</translation>
    </message>
    <message>
        <source>Reading events %p%</source>
        <translation>Leyendo eventos: %p%</translation>
    </message>
    <message>
        <source>its decompressed copy cannot be written (%1)</source>
        <translation>no se puede escribir su copia descomprimida (%1)</translation>
    </message>
    <message>
        <source>it does not hold an undamaged database</source>
        <translation>no contiene una base de datos intacta</translation>
    </message>
    <message>
        <source>it holds a database without the telemetry tables</source>
        <translation>contiene una base de datos sin las tablas de telemetría</translation>
    </message>
    <message>
        <source>The file %1 could not be loaded: %2.</source>
        <translation>No se pudo cargar el archivo %1: %2.</translation>
    </message>
    <message>
        <source>The events of the instance %1 could not be read.</source>
        <translation>No se pudieron leer los eventos de la instancia %1.</translation>
    </message>
    <message>
        <source>Reset zoom</source>
        <translation>Restablecer zoom</translation>
    </message>
    <message>
        <source>X=%1; Y=%2, Series=%3</source>
        <translation>X=%1; Y=%2, Serie=%3</translation>
    </message>
    <message>
        <source>Working set size (MiB)</source>
        <translation>Tamaño del conjunto de trabajo (MiB)</translation>
    </message>
    <message>
        <source>Peak (%1)</source>
        <translation>Pico (%1)</translation>
    </message>
    <message>
        <source>Current (%1)</source>
        <translation>Actual (%1)</translation>
    </message>
    <message>
        <source>CPU Time (%)</source>
        <translation>Tiempo de CPU (%)</translation>
    </message>
    <message>
        <source>CPU Time (%1)</source>
        <translation>Tiempo de CPU (%1)</translation>
    </message>
    <message>
        <source>GPU Time (%)</source>
        <translation>Tiempo de GPU (%)</translation>
    </message>
    <message>
        <source>GPU Memory (MiB)</source>
        <translation>Memoria de GPU (MiB)</translation>
    </message>
    <message>
        <source>Local</source>
        <translation>Local</translation>
    </message>
    <message>
        <source>Shared</source>
        <translation>Compartida</translation>
    </message>
    <message>
        <source>Size (MiB)</source>
        <translation>Tamaño (MiB)</translation>
    </message>
    <message>
        <source>Total</source>
        <translation>Total</translation>
    </message>
    <message>
        <source>Available</source>
        <translation>Disponible</translation>
    </message>
    <message>
        <source>Frequency (MHz)</source>
        <translation>Frecuencia (MHz)</translation>
    </message>
    <message>
        <source>Memory</source>
        <translation>Memoria</translation>
    </message>
</context>
</TS>
