<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES">
<context>
    <name>ApplicationServices</name>
    <message>
        <source>Invalid site URL detected, please check your settings.</source>
        <translation>Se ha detectado una URL de sitio no válida; compruebe la configuración.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>The application data directory can&apos;t be created. Some functions might not work properly. Contact your IT department.</source>
        <translation>No se puede crear el directorio de datos de la aplicación. Es posible que algunas funciones no funcionen correctamente. Póngase en contacto con su departamento de TI.</translation>
    </message>
</context>
<context>
    <name>Utils</name>
    <message>
        <source>GB</source>
        <translation>GB</translation>
    </message>
    <message>
        <source>MB</source>
        <translation>MB</translation>
    </message>
    <message>
        <source>KB</source>
        <translation>KB</translation>
    </message>
    <message>
        <source>B</source>
        <translation>B</translation>
    </message>
</context>
</TS>
