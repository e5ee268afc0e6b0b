<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES">
<context>
    <name>QObject</name>
    <message>
        <source>The application data directory can&apos;t be created. Some functions might not work properly. Contact your IT department.</source>
        <translation>No se puede crear el directorio de datos de la aplicación. Es posible que algunas funciones no funcionen correctamente. Póngase en contacto con su departamento de TI.</translation>
    </message>
    <message>
        <source>The update could not be started. Please try again later.</source>
        <translation>No se ha podido iniciar la actualización. Vuelva a intentarlo más tarde.</translation>
    </message>
    <message>
        <source>A newer version of the application is available. Do you want to download it now?</source>
        <translation>Hay una versión más reciente de la aplicación disponible. ¿Desea descargarla ahora?</translation>
    </message>
    <message>
        <source>New version available. To keep using the application, you need to update it to the latest version.</source>
        <translation>Nueva versión disponible. Para seguir usando la aplicación, debe actualizarla a la última versión.</translation>
    </message>
    <message>
        <source>Update now</source>
        <translation>Actualizar ahora</translation>
    </message>
    <message>
        <source>Update on close</source>
        <translation>Actualizar al cerrar</translation>
    </message>
</context>
<context>
    <name>StorageAlert</name>
    <message>
        <source>Your settings cannot be saved: the disk may be full or the configuration folder read-only. Changes made now are lost when the application closes.</source>
        <translation>No se puede guardar la configuración: es posible que el disco esté lleno o que la carpeta de configuración sea de solo lectura. Los cambios realizados ahora se perderán al cerrar la aplicación.</translation>
    </message>
    <message>
        <source>The log file cannot be written: the disk may be full. Problems that occur now may not be found later.</source>
        <translation>No se puede escribir el archivo de registro: es posible que el disco esté lleno. Es posible que los problemas que ocurran ahora no puedan encontrarse más tarde.</translation>
    </message>
    <message>
        <source>The application&apos;s data cannot be saved: the disk may be full or the data folder read-only. Stored web console data, usage data and crash reports may be lost.</source>
        <translation>No se pueden guardar los datos de la aplicación: es posible que el disco esté lleno o que la carpeta de datos sea de solo lectura. Se pueden perder los datos guardados de la consola web, los datos de uso y los informes de errores.</translation>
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
<context>
    <name>Logging</name>
    <message>
        <source>Log not exported</source>
        <translation>Registro no exportado</translation>
    </message>
    <message>
        <source>Name already taken</source>
        <translation>El nombre ya existe</translation>
    </message>
    <message>
        <source>A file named &quot;%1&quot; already exists in that folder. Please choose another name.</source>
        <translation>Ya existe un archivo llamado «%1» en esa carpeta. Elija otro nombre.</translation>
    </message>
    <message>
        <source>The log could not be saved as:</source>
        <translation>No se pudo guardar el registro como:</translation>
    </message>
    <message>
        <source>Log exported</source>
        <translation>Registro exportado</translation>
    </message>
    <message>
        <source>The log was saved as:</source>
        <translation>El registro se guardó como:</translation>
    </message>
</context>
</TS>
