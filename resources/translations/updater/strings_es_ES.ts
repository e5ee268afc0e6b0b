<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES">
<context>
    <name>StatusDialog</name>
    <message>
        <source>Zazizor Irazure Zozided</source>
        <translation>Zazizor Irazure Zozided</translation>
    </message>
    <message>
        <source>Downloading update...</source>
        <translation>Descargando la actualización...</translation>
    </message>
    <message>
        <source>0 of 0 MB done.</source>
        <translation>0 de 0 MB completados.</translation>
    </message>
    <message>
        <source>%1 of %2 MB done.</source>
        <translation>%1 de %2 MB completados.</translation>
    </message>
</context>
</TS>
