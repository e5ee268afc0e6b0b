<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES">
<context>
    <name>BetaDownloadsMenuController</name>
    <message>
        <source>%1 (%2% completed)</source>
        <translation>%1 (%2% completado)</translation>
    </message>
    <message>
        <source>%1 (Canceled)</source>
        <translation>%1 (Cancelado)</translation>
    </message>
    <message>
        <source>%1 (Failed)</source>
        <translation>%1 (Error)</translation>
    </message>
    <message>
        <source>No downloads available yet</source>
        <translation>Todavía no hay descargas</translation>
    </message>
</context>
<context>
    <name>WebZeruvevView</name>
    <message>
        <source>Exit full screen</source>
        <translation>Salir de pantalla completa</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copiar</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>Cortar</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>Pegar</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Atrás</translation>
    </message>
    <message>
        <source>Forward</source>
        <translation>Adelante</translation>
    </message>
    <message>
        <source>Repair...</source>
        <translation>Reparar...</translation>
    </message>
    <message>
        <source>Reload</source>
        <translation>Recargar</translation>
    </message>
    <message>
        <source>Export logs...</source>
        <translation>Exportar registros...</translation>
    </message>
    <message>
        <source>Export diagnostic data...</source>
        <translation>Exportar datos de diagnóstico...</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Acerca de</translation>
    </message>
    <message>
        <source>File Manager room ID: %1.

The ID was automatically copied to the clipboard.</source>
        <translation>ID de la sala del administrador de archivos: %1.

El ID se copió automáticamente al portapapeles.</translation>
    </message>
    <message>
        <source>WebEngine Render Process terminated. Status: %1. ExitCode: %2.</source>
        <translation>Proceso de renderizado de WebEngine finalizado. Estado: %1. Código de salida: %2.</translation>
    </message>
    <message>
        <source>WebEngine Render Process crashed. Please visit our support page for possible solutions: </source>
        <translation>El proceso de renderizado de WebEngine se bloqueó. Visite nuestra página de soporte para ver posibles soluciones: </translation>
    </message>
</context>
</TS>
