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
        <source>The current %1 installation seems to be missing essential files.&lt;br&gt;&lt;br&gt;You can try automatic repair or ignoring this error. If these don&apos;t work, you need to re-install the application.&lt;br&gt;&lt;br&gt;For installation instructions, see the &lt;a href=&apos;%2&apos;&gt;related support article&lt;/a&gt;.</source>
        <translation>Parece que a la instalación actual de %1 le faltan archivos esenciales.&lt;br&gt;&lt;br&gt;Puede intentar una reparación automática o ignorar este error. Si no funciona, tendrá que volver a instalar la aplicación.&lt;br&gt;&lt;br&gt;Para ver las instrucciones de instalación, consulte el &lt;a href=&apos;%2&apos;&gt;artículo de soporte relacionado&lt;/a&gt;.</translation>
    </message>
    <message>
        <source>Automatic repair</source>
        <translation>Reparación automática</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Salir</translation>
    </message>
    <message>
        <source>Ignore</source>
        <translation>Ignorar</translation>
    </message>
    <message>
        <source>The application crash handling component can&apos;t be set up properly.</source>
        <translation>No se puede configurar correctamente el componente de gestión de fallos de la aplicación.</translation>
    </message>
</context>
</TS>
