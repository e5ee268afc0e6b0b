<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES">
<context>
    <name>MainWindow</name>
    <message>
        <source>Download started</source>
        <translation>Descarga iniciada</translation>
    </message>
    <message>
        <source>File will be saved at: %1.</source>
        <translation>El archivo se guardará en: %1.</translation>
    </message>
    <message>
        <source>Download finished</source>
        <translation>Descarga finalizada</translation>
    </message>
    <message>
        <source>File successfully downloaded: %1.</source>
        <translation>Archivo descargado correctamente: %1.</translation>
    </message>
</context>
</TS>
