<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES">
<context>
    <name>AboutDialog</name>
    <message>
        <source>About</source>
        <translation>Acerca de</translation>
    </message>
    <message>
        <source>Version: %1</source>
        <translation>Versión: %1</translation>
    </message>
    <message>
        <source>© %1 %2. All rights reserved.</source>
        <translation>© %1 %2. Todos los derechos reservados.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
</context>
<context>
    <name>DeveloperSettingsDialog</name>
    <message>
        <source>Environment</source>
        <translation>Entorno</translation>
    </message>
    <message>
        <source>Production</source>
        <translation>Producción</translation>
    </message>
    <message>
        <source>Stage</source>
        <translation>Preproducción</translation>
    </message>
    <message>
        <source>Development</source>
        <translation>Desarrollo</translation>
    </message>
    <message>
        <source>Integration</source>
        <translation>Integración</translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>Personalizado</translation>
    </message>
    <message>
        <source>Site:</source>
        <translation>Sitio:</translation>
    </message>
    <message>
        <source>Sessions backend:</source>
        <translation>Backend de sesiones:</translation>
    </message>
    <message>
        <source>Dorrick:</source>
        <translation>Dorrick:</translation>
    </message>
    <message>
        <source>pellar</source>
        <translation>pellar</translation>
    </message>
    <message>
        <source>Save/restore geometry on exit/startup</source>
        <translation>Guardar/restaurar la geometría al salir/iniciar</translation>
    </message>
    <message>
        <source>Main Window:</source>
        <translation>Ventana principal:</translation>
    </message>
    <message>
        <source>Other</source>
        <translation>Otros</translation>
    </message>
    <message>
        <source>AccessToken:</source>
        <translation>Token de acceso:</translation>
    </message>
</context>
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
    <message>
        <source>The proxy server refused the user name or password. Enter them again.</source>
        <translation>El servidor proxy rechazó el nombre de usuario o la contraseña. Vuelva a introducirlos.</translation>
    </message>
</context>
<context>
    <name>PellarAboutDialog</name>
    <message>
        <source>About</source>
        <translation>Acerca de</translation>
    </message>
    <message>
        <source>Version: %1</source>
        <translation>Versión: %1</translation>
    </message>
    <message>
        <source>Third-party licenses</source>
        <translation>Licencias de terceros</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Cerrar</translation>
    </message>
    <message>
        <source>© %1 %2. All rights reserved.</source>
        <translation>© %1 %2. Todos los derechos reservados.</translation>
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
    <name>SettingsDialog</name>
    <message>
        <source>Toggle chat window</source>
        <translation>Mostrar/ocultar ventana de chat</translation>
    </message>
    <message>
        <source>FullScreen on/off</source>
        <translation>Pantalla completa sí/no</translation>
    </message>
    <message>
        <source>Take snapshot</source>
        <translation>Tomar instantánea</translation>
    </message>
    <message>
        <source>Send Ctrl+Alt+Del</source>
        <translation>Enviar Ctrl+Alt+Supr</translation>
    </message>
    <message>
        <source>End session</source>
        <translation>Finalizar sesión</translation>
    </message>
    <message>
        <source>Quality indicator</source>
        <translation>Indicador de calidad</translation>
    </message>
    <message>
        <source>English (US)</source>
        <translation>Inglés (EE. UU.)</translation>
    </message>
    <message>
        <source>German</source>
        <translation>Alemán</translation>
    </message>
    <message>
        <source>Spanish</source>
        <translation>Español</translation>
    </message>
    <message>
        <source>French</source>
        <translation>Francés</translation>
    </message>
    <message>
        <source>Italian</source>
        <translation>Italiano</translation>
    </message>
    <message>
        <source>Brazilian Portuguese</source>
        <translation>Portugués de Brasil</translation>
    </message>
    <message>
        <source>Preferences</source>
        <translation>Preferencias</translation>
    </message>
    <message>
        <source>General</source>
        <translation>General</translation>
    </message>
    <message>
        <source>Keyboard</source>
        <translation>Teclado</translation>
    </message>
    <message>
        <source>Sign in</source>
        <translation>Iniciar sesión</translation>
    </message>
    <message>
        <source>Signed in as:</source>
        <translation>Sesión iniciada como:</translation>
    </message>
    <message>
        <source>Downloads</source>
        <translation>Descargas</translation>
    </message>
    <message>
        <source>Downloads folder:</source>
        <translation>Carpeta de descargas:</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>Examinar</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Idioma</translation>
    </message>
    <message>
        <source>Theme</source>
        <translation>Tema</translation>
    </message>
    <message>
        <source>Light</source>
        <translation>Claro</translation>
    </message>
    <message>
        <source>Dark</source>
        <translation>Oscuro</translation>
    </message>
    <message>
        <source>Keyboard layout</source>
        <translation>Distribución del teclado</translation>
    </message>
    <message>
        <source>Local</source>
        <translation>Local</translation>
    </message>
    <message>
        <source>Remote</source>
        <translation>Remoto</translation>
    </message>
    <message>
        <source>Host Key</source>
        <translation>Tecla de host</translation>
    </message>
    <message>
        <source>Add host key combination to release focus from remote computer back to the local machine.</source>
        <translation>Añada una combinación de tecla de host para devolver el foco del equipo remoto al equipo local.</translation>
    </message>
    <message>
        <source>Host key combination:</source>
        <translation>Combinación de tecla de host:</translation>
    </message>
    <message>
        <source>Disable host key</source>
        <translation>Desactivar la tecla de host</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Restaurar</translation>
    </message>
    <message>
        <source>Reset host key to default value</source>
        <translation>Restablecer la tecla de host al valor predeterminado</translation>
    </message>
    <message>
        <source>Disabled</source>
        <translation>Desactivada</translation>
    </message>
    <message>
        <source>Delete shortcut</source>
        <translation>Eliminar atajo</translation>
    </message>
    <message>
        <source>Reset shortcut to default value</source>
        <translation>Restablecer el atajo al valor predeterminado</translation>
    </message>
    <message>
        <source>Select folder</source>
        <translation>Seleccionar carpeta</translation>
    </message>
    <message>
        <source>%1 is already the shortcut of &quot;%2&quot;.</source>
        <translation>%1 ya es el atajo de «%2».</translation>
    </message>
    <message>
        <source>%1 cannot be written. Choose a folder where files can be saved.</source>
        <translation>No se puede escribir en %1. Elija una carpeta en la que se puedan guardar archivos.</translation>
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
    <message>
        <source>Signing in to the proxy server was cancelled. The proxy server requires a user name and password: try again to enter them.</source>
        <translation>Se canceló el inicio de sesión en el servidor proxy. El servidor proxy requiere un nombre de usuario y una contraseña: vuelva a intentarlo para introducirlos.</translation>
    </message>
    <message>
        <source>The server refused the connection. It may be down or restarting: please try again later.</source>
        <translation>El servidor rechazó la conexión. Es posible que esté caído o reiniciándose: inténtelo de nuevo más tarde.</translation>
    </message>
    <message>
        <source>The server answered with an error (HTTP status %1). It may be having problems: please try again later.</source>
        <translation>El servidor respondió con un error (estado HTTP %1). Es posible que tenga problemas: inténtelo de nuevo más tarde.</translation>
    </message>
</context>
<context>
    <name>ThirdPartyLicensesDialog</name>
    <message>
        <source>Third-party licenses</source>
        <translation>Licencias de terceros</translation>
    </message>
    <message>
        <source>About Qt</source>
        <translation>Acerca de Qt</translation>
    </message>
</context>
<context>
    <name>RepairController</name>
    <message>
        <source>Repair</source>
        <translation>Reparar</translation>
    </message>
    <message>
        <source>Repairing will attempt to resolve unexpected issues and reload the Ridivav Zeruvev. You&apos;ll have to sign in again after a hard repair. Running support sessions can be affected.</source>
        <translation>La reparación intentará resolver problemas inesperados y volverá a cargar Ridivav Zeruvev. Después de una reparación completa tendrá que volver a iniciar sesión. Las sesiones de soporte en curso pueden verse afectadas.</translation>
    </message>
    <message>
        <source>Soft repair</source>
        <translation>Reparación básica</translation>
    </message>
    <message>
        <source>Hard repair</source>
        <translation>Reparación completa</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
</context>
<context>
    <name>NoticeBar</name>
    <message>
        <source>Close</source>
        <translation>Cerrar</translation>
    </message>
    <message>
        <source>Close notice</source>
        <translation>Cerrar aviso</translation>
    </message>
</context>
</TS>
