<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR">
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
        <translation>Tempo de execução (s)</translation>
    </message>
</context>
<context>
    <name>TelemetryBrowser</name>
    <message>
        <source>Telemetry Browser</source>
        <translation>Navegador de telemetria</translation>
    </message>
    <message>
        <source>Database</source>
        <translation>Banco de dados</translation>
    </message>
    <message>
        <source>File path:</source>
        <translation>Caminho do arquivo:</translation>
    </message>
    <message>
        <source>Instance:</source>
        <translation>Instância:</translation>
    </message>
    <message>
        <source>Summary</source>
        <translation>Resumo</translation>
    </message>
    <message>
        <source>Events:</source>
        <translation>Eventos:</translation>
    </message>
    <message>
        <source>Process IDs:</source>
        <translation>IDs de processos:</translation>
    </message>
    <message>
        <source>Application events:</source>
        <translation>Eventos do aplicativo:</translation>
    </message>
    <message>
        <source>Start time:</source>
        <translation>Hora de início:</translation>
    </message>
    <message>
        <source>End time:</source>
        <translation>Hora de término:</translation>
    </message>
    <message>
        <source>Run time:</source>
        <translation>Tempo de execução:</translation>
    </message>
    <message>
        <source>CPU logical core count:</source>
        <translation>Número de núcleos lógicos da CPU:</translation>
    </message>
    <message>
        <source>CPU frequency (MHz):</source>
        <translation>Frequência da CPU (MHz):</translation>
    </message>
    <message>
        <source>RAM size (MiB):</source>
        <translation>Tamanho da RAM (MiB):</translation>
    </message>
    <message>
        <source>RAM usage (%):</source>
        <translation>Uso da RAM (%):</translation>
    </message>
    <message>
        <source>Process Memory</source>
        <translation>Memória do processo</translation>
    </message>
    <message>
        <source>Process CPU</source>
        <translation>CPU do processo</translation>
    </message>
    <message>
        <source>Process GPU Time</source>
        <translation>Tempo de GPU do processo</translation>
    </message>
    <message>
        <source>Process GPU Memory</source>
        <translation>Memória de GPU do processo</translation>
    </message>
    <message>
        <source>Page File</source>
        <translation>Arquivo de paginação</translation>
    </message>
    <message>
        <source>Physical Memory</source>
        <translation>Memória física</translation>
    </message>
    <message>
        <source>CPU Frequency</source>
        <translation>Frequência da CPU</translation>
    </message>
    <message>
        <source>GPU Time</source>
        <translation>Tempo de GPU</translation>
    </message>
    <message>
        <source>GPU Memory</source>
        <translation>Memória de GPU</translation>
    </message>
    <message>
        <source>Load current events</source>
        <translation>Carregar eventos atuais</translation>
    </message>
    <message>
        <source>Load database file</source>
        <translation>Carregar arquivo de banco de dados</translation>
    </message>
    <message>
        <source>Mean: %1, Min: %2, Max: %3</source>
        <translation>Média: %1, mín.: %2, máx.: %3</translation>
    </message>
    <message>
        <source>The telemetry database in %1 could not be opened.</source>
        <translation>Não foi possível abrir o banco de dados de telemetria em %1.</translation>
    </message>
    <message>
        <source>Open database file</source>
        <translation>Abrir arquivo de banco de dados</translation>
    </message>
    <message>
        <source>the file cannot be read (%1)</source>
        <translation>o arquivo não pode ser lido (%1)</translation>
    </message>
    <message>
        <source>it declares more than %1 MiB of data</source>
        <translation>ele declara mais de %1 MiB de dados</translation>
    </message>
    <message>
        <source>it is not a telemetry export file</source>
        <translation>não é um arquivo de exportação de telemetria</translation>
    </message>
    <message>
        <source>it declares far more data than it holds</source>
        <translation>declara muito mais dados do que contém</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Decompressing %p%</source>
        <translation>Descompactando: %p%</translation>
    </message>
    <message>
        <source>Reading events %p%</source>
        <translation>Lendo eventos: %p%</translation>
    </message>
    <message>
        <source>its decompressed copy cannot be written (%1)</source>
        <translation>sua cópia descompactada não pode ser gravada (%1)</translation>
    </message>
    <message>
        <source>it does not hold an undamaged database</source>
        <translation>ele não contém um banco de dados íntegro</translation>
    </message>
    <message>
        <source>it holds a database without the telemetry tables</source>
        <translation>ele contém um banco de dados sem as tabelas de telemetria</translation>
    </message>
    <message>
        <source>The file %1 could not be loaded: %2.</source>
        <translation>Não foi possível carregar o arquivo %1: %2.</translation>
    </message>
    <message>
        <source>The events of the instance %1 could not be read.</source>
        <translation>Não foi possível ler os eventos da instância %1.</translation>
    </message>
    <message>
        <source>Reset zoom</source>
        <translation>Redefinir zoom</translation>
    </message>
    <message>
        <source>X=%1; Y=%2, Series=%3</source>
        <translation>X=%1; Y=%2, Série=%3</translation>
    </message>
    <message>
        <source>Working set size (MiB)</source>
        <translation>Tamanho do conjunto de trabalho (MiB)</translation>
    </message>
    <message>
        <source>Peak (%1)</source>
        <translation>Pico (%1)</translation>
    </message>
    <message>
        <source>Current (%1)</source>
        <translation>Atual (%1)</translation>
    </message>
    <message>
        <source>CPU Time (%)</source>
        <translation>Tempo de CPU (%)</translation>
    </message>
    <message>
        <source>CPU Time (%1)</source>
        <translation>Tempo de CPU (%1)</translation>
    </message>
    <message>
        <source>GPU Time (%)</source>
        <translation>Tempo de GPU (%)</translation>
    </message>
    <message>
        <source>GPU Memory (MiB)</source>
        <translation>Memória de GPU (MiB)</translation>
    </message>
    <message>
        <source>Local</source>
        <translation>Local</translation>
    </message>
    <message>
        <source>Shared</source>
        <translation>Compartilhada</translation>
    </message>
    <message>
        <source>Size (MiB)</source>
        <translation>Tamanho (MiB)</translation>
    </message>
    <message>
        <source>Total</source>
        <translation>Total</translation>
    </message>
    <message>
        <source>Available</source>
        <translation>Disponível</translation>
    </message>
    <message>
        <source>Frequency (MHz)</source>
        <translation>Frequência (MHz)</translation>
    </message>
    <message>
        <source>Memory</source>
        <translation>Memória</translation>
    </message>
</context>
</TS>
