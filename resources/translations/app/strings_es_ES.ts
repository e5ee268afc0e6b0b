<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES">
<context>
    <name>QObject</name>
    <message>
        <source>The application data directory can&apos;t be created. Some functions might not work properly. Contact your IT department.</source>
        <translation>No se puede crear el directorio de datos de la aplicación. Es posible que algunas funciones no funcionen correctamente. Póngase en contacto con su departamento de TI.</translation>
    </message>
</context>
</TS>
