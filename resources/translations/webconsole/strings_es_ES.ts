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
<context>
    <name>PrintDialog</name>
    <message>
        <source>Print</source>
        <translation>Imprimir</translation>
    </message>
    <message>
        <source>0 pages</source>
        <translation>0 páginas</translation>
    </message>
    <message>
        <source>Destination</source>
        <translation>Destino</translation>
    </message>
    <message>
        <source>Pages</source>
        <translation>Páginas</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Todas</translation>
    </message>
    <message>
        <source>Even</source>
        <translation>Pares</translation>
    </message>
    <message>
        <source>Odd</source>
        <translation>Impares</translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>Personalizado</translation>
    </message>
    <message>
        <source>e.g. 2-6, 9, 12-16</source>
        <translation>p. ej. 2-6, 9, 12-16</translation>
    </message>
    <message>
        <source>Set</source>
        <translation>Aplicar</translation>
    </message>
    <message>
        <source>Resolution</source>
        <translation>Resolución</translation>
    </message>
    <message>
        <source>dpi</source>
        <translation>ppp</translation>
    </message>
    <message>
        <source>Page setup</source>
        <translation>Configurar página</translation>
    </message>
    <message>
        <source>Save to PDF</source>
        <translation>Guardar como PDF</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Guardar</translation>
    </message>
    <message>
        <source>page</source>
        <translation>página</translation>
    </message>
    <message>
        <source>pages</source>
        <translation>páginas</translation>
    </message>
    <message>
        <source>Rendering page %1 (%2 of %3)</source>
        <translation>Procesando la página %1 (%2 de %3)</translation>
    </message>
    <message>
        <source>Printing...</source>
        <translation>Imprimiendo...</translation>
    </message>
    <message>
        <source>Printing failed</source>
        <translation>Error al imprimir</translation>
    </message>
</context>
<context>
    <name>PrintDialogProgressOverlay</name>
    <message>
        <source>Generating preview...</source>
        <translation>Generando vista previa...</translation>
    </message>
</context>
<context>
    <name>WebZeruvevView</name>
    <message>
        <source>Save to PDF</source>
        <translation>Guardar como PDF</translation>
    </message>
    <message>
        <source>Failed to save PDF at the selected location</source>
        <translation>No se pudo guardar el PDF en la ubicación seleccionada</translation>
    </message>
</context>
<context>
    <name>PdfRenderWorker</name>
    <message>
        <source>The printer could not be opened.</source>
        <translation>No se pudo abrir la impresora.</translation>
    </message>
</context>
<context>
    <name>DownloadController</name>
    <message>
        <source>The downloads folder %1 cannot be written. Choose another one in Preferences.</source>
        <translation>No se puede escribir en la carpeta de descargas %1. Elija otra en Preferencias.</translation>
    </message>
    <message>
        <source>The connection broke off before the whole file arrived.</source>
        <translation>La conexión se interrumpió antes de que llegara el archivo completo.</translation>
    </message>
    <message>
        <source>The download was interrupted (reason %1).</source>
        <translation>La descarga se interrumpió (motivo %1).</translation>
    </message>
</context>
</TS>
