<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES">
<context>
    <name>QObject</name>
    <message>
        <source>About %1</source>
        <translation>Acerca de %1</translation>
    </message>
    <message>
        <source>Preferences...</source>
        <translation>Preferencias...</translation>
    </message>
    <message>
        <source>Check for updates</source>
        <translation>Buscar actualizaciones</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Ayuda</translation>
    </message>
    <message>
        <source>Sign out</source>
        <translation>Cerrar sesión</translation>
    </message>
    <message>
        <source>View unattended devices</source>
        <translation>Ver dispositivos desatendidos</translation>
    </message>
    <message>
        <source>Repair...</source>
        <translation>Reparar...</translation>
    </message>
    <message>
        <source>Quit %1</source>
        <translation>Salir de %1</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>Cortar</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copiar</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>Pegar</translation>
    </message>
    <message>
        <source>Select all</source>
        <translation>Seleccionar todo</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Buscar</translation>
    </message>
    <message>
        <source>Create new session</source>
        <translation>Crear nueva sesión</translation>
    </message>
    <message>
        <source>Create new Camera share session</source>
        <translation>Crear nueva sesión de cámara compartida</translation>
    </message>
    <message>
        <source>Join session</source>
        <translation>Unirse a la sesión</translation>
    </message>
    <message>
        <source>Invite agent</source>
        <translation>Invitar a un agente</translation>
    </message>
    <message>
        <source>Transfer session</source>
        <translation>Transferir sesión</translation>
    </message>
    <message>
        <source>End session</source>
        <translation>Finalizar sesión</translation>
    </message>
    <message>
        <source>Go to Support home</source>
        <translation>Ir al inicio de Soporte</translation>
    </message>
    <message>
        <source>Toggle clipboard sync</source>
        <translation>Activar o desactivar la sincronización del portapapeles</translation>
    </message>
    <message>
        <source>Switch monitor</source>
        <translation>Cambiar de monitor</translation>
    </message>
    <message>
        <source>Add device</source>
        <translation>Añadir dispositivo</translation>
    </message>
    <message>
        <source>Turn on admin mode</source>
        <translation>Activar el modo de administrador</translation>
    </message>
    <message>
        <source>Reboot device</source>
        <translation>Reiniciar dispositivo</translation>
    </message>
    <message>
        <source>Send file</source>
        <translation>Enviar archivo</translation>
    </message>
    <message>
        <source>Create snapshot</source>
        <translation>Crear instantánea</translation>
    </message>
    <message>
        <source>Share your screen</source>
        <translation>Compartir su pantalla</translation>
    </message>
    <message>
        <source>Chat</source>
        <translation>Chat</translation>
    </message>
    <message>
        <source>File browser</source>
        <translation>Explorador de archivos</translation>
    </message>
    <message>
        <source>Device info</source>
        <translation>Información del dispositivo</translation>
    </message>
    <message>
        <source>Notes</source>
        <translation>Notas</translation>
    </message>
    <message>
        <source>Zeruvev dashboard</source>
        <translation>Panel de Zeruvev</translation>
    </message>
    <message>
        <source>Unattended devices</source>
        <translation>Dispositivos desatendidos</translation>
    </message>
    <message>
        <source>Go to downloads folder</source>
        <translation>Ir a la carpeta de descargas</translation>
    </message>
    <message>
        <source>Actual size</source>
        <translation>Tamaño real</translation>
    </message>
    <message>
        <source>Scale to fit</source>
        <translation>Ajustar a la ventana</translation>
    </message>
    <message>
        <source>Zoom in</source>
        <translation>Acercar</translation>
    </message>
    <message>
        <source>Zoom out</source>
        <translation>Alejar</translation>
    </message>
    <message>
        <source>Toggle full screen mode</source>
        <translation>Activar o desactivar la pantalla completa</translation>
    </message>
    <message>
        <source>Go to Devices</source>
        <translation>Ir a Dispositivos</translation>
    </message>
    <message>
        <source>Go to Support</source>
        <translation>Ir a Soporte</translation>
    </message>
    <message>
        <source>Go to Helpdesk</source>
        <translation>Ir a Helpdesk</translation>
    </message>
    <message>
        <source>Go to Reporting</source>
        <translation>Ir a Informes</translation>
    </message>
    <message>
        <source>Telemetry Browser</source>
        <translation>Explorador de telemetría</translation>
    </message>
    <message>
        <source>Initiate OAuth login</source>
        <translation>Iniciar inicio de sesión OAuth</translation>
    </message>
    <message>
        <source>Reconnecting</source>
        <translation>Reconectando</translation>
    </message>
    <message>
        <source>Idle</source>
        <translation>Inactiva</translation>
    </message>
    <message>
        <source>Creating session</source>
        <translation>Creando sesión</translation>
    </message>
    <message>
        <source>In session</source>
        <translation>En sesión</translation>
    </message>
    <message>
        <source>Remote control</source>
        <translation>Control remoto</translation>
    </message>
    <message>
        <source>Remote view</source>
        <translation>Vista remota</translation>
    </message>
    <message>
        <source>Session moved</source>
        <translation>Sesión movida</translation>
    </message>
    <message>
        <source>Session transferred</source>
        <translation>Sesión transferida</translation>
    </message>
    <message>
        <source>Wrap-up session</source>
        <translation>Cierre de sesión</translation>
    </message>
    <message>
        <source>Session ended</source>
        <translation>Sesión finalizada</translation>
    </message>
    <message>
        <source>Session report</source>
        <translation>Informe de sesión</translation>
    </message>
    <message>
        <source>Agent screen share</source>
        <translation>Pantalla compartida del agente</translation>
    </message>
    <message>
        <source>Customer</source>
        <translation>Cliente</translation>
    </message>
    <message>
        <source>Zeruvev</source>
        <translation>Zeruvev</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>Cargando...</translation>
    </message>
</context>
<context>
    <name>SessionMenuController</name>
    <message>
        <source>%1 Session (%2)</source>
        <translation>Sesión de %1 (%2)</translation>
    </message>
    <message>
        <source>%1</source>
        <translation>%1</translation>
    </message>
    <message>
        <source>%1 Session</source>
        <translation>Sesión de %1</translation>
    </message>
</context>
<context>
    <name>SystemMenuController</name>
    <message>
        <source>File</source>
        <translation>Archivo</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Editar</translation>
    </message>
    <message>
        <source>Session</source>
        <translation>Sesión</translation>
    </message>
    <message>
        <source>Tools</source>
        <translation>Herramientas</translation>
    </message>
    <message>
        <source>View</source>
        <translation>Ver</translation>
    </message>
    <message>
        <source>Downloads</source>
        <translation>Descargas</translation>
    </message>
    <message>
        <source>Developer</source>
        <translation>Desarrollador</translation>
    </message>
</context>
</TS>
