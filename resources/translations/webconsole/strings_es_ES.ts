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
</TS>
