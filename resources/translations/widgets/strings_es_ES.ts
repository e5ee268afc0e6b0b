<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES">
<context>
    <name>LoadingWidgetVindle</name>
    <message>
        <source>Loading application...</source>
        <translation>Cargando la aplicación...</translation>
    </message>
    <message>
        <source>Creating session...</source>
        <translation>Creando la sesión...</translation>
    </message>
</context>
<context>
    <name>LoadingWidgetXQZ</name>
    <message>
        <source>Loading application...</source>
        <translation>Cargando la aplicación...</translation>
    </message>
    <message>
        <source>Creating session...</source>
        <translation>Creando la sesión...</translation>
    </message>
</context>
<context>
    <name>LoginWidget</name>
    <message>
        <source>You are not signed in to the desktop console.</source>
        <translation>No ha iniciado sesión en la consola de escritorio.</translation>
    </message>
    <message>
        <source>Something went wrong. Try again.</source>
        <translation>Algo salió mal. Inténtelo de nuevo.</translation>
    </message>
    <message>
        <source>Sign in</source>
        <translation>Iniciar sesión</translation>
    </message>
    <message>
        <source>You are not signed in to the Ridivav Zeruvev.</source>
        <translation>No ha iniciado sesión en Ridivav Zeruvev.</translation>
    </message>
</context>
<context>
    <name>ProxyCredentialsDialog</name>
    <message>
        <source>Enter proxy credentials</source>
        <translation>Introducir credenciales del proxy</translation>
    </message>
    <message>
        <source>Enter your user name and password for the proxy server: %1:%2 (%3).</source>
        <translation>Introduzca su nombre de usuario y contraseña para el servidor proxy: %1:%2 (%3).</translation>
    </message>
    <message>
        <source>User:</source>
        <translation>Usuario:</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Contraseña:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>This session is active. Do you want to close the tab, or just end the session and keep the tab open?</source>
        <translation>Esta sesión está activa. ¿Desea cerrar la pestaña o solo finalizar la sesión y mantener la pestaña abierta?</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>End session and Close tab</source>
        <translation>Finalizar sesión y cerrar pestaña</translation>
    </message>
    <message>
        <source>End session</source>
        <translation>Finalizar sesión</translation>
    </message>
</context>
<context>
    <name>ScreenChoosingDialog</name>
    <message>
        <source>Choose screen to share</source>
        <translation>Elegir pantalla para compartir</translation>
    </message>
    <message>
        <source>Select the screen you want to share with the end-user.</source>
        <translation>Seleccione la pantalla que desea compartir con el usuario final.</translation>
    </message>
    <message>
        <source>Available Screens</source>
        <translation>Pantallas disponibles</translation>
    </message>
    <message>
        <source>Share</source>
        <translation>Compartir</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
</context>
<context>
    <name>SideBarSwitcherWidget</name>
    <message>
        <source>Sessions</source>
        <translation>Sesiones</translation>
    </message>
    <message>
        <source>Downloads</source>
        <translation>Descargas</translation>
    </message>
</context>
<context>
    <name>StyledMessageWidget</name>
    <message>
        <source>Looks like there is something wrong with your network connection. Please check your network and try again.</source>
        <translation>Parece que hay un problema con su conexión de red. Compruebe su red e inténtelo de nuevo.</translation>
    </message>
    <message>
        <source>Try again</source>
        <translation>Volver a intentarlo</translation>
    </message>
</context>
</TS>
