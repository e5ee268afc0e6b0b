<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>LoadingWidgetVindle</name>
    <message>
        <source>Loading application...</source>
        <translation>Anwendung wird geladen...</translation>
    </message>
    <message>
        <source>Creating session...</source>
        <translation>Sitzung wird erstellt...</translation>
    </message>
</context>
<context>
    <name>LoadingWidgetXQZ</name>
    <message>
        <source>Loading application...</source>
        <translation>Anwendung wird geladen...</translation>
    </message>
    <message>
        <source>Creating session...</source>
        <translation>Sitzung wird erstellt...</translation>
    </message>
</context>
<context>
    <name>LoginWidget</name>
    <message>
        <source>You are not signed in to the desktop console.</source>
        <translation>Sie sind nicht bei der Desktop-Konsole angemeldet.</translation>
    </message>
    <message>
        <source>Something went wrong. Try again.</source>
        <translation>Etwas ist schiefgelaufen. Versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>Sign in</source>
        <translation>Anmelden</translation>
    </message>
    <message>
        <source>You are not signed in to the Ridivav Zeruvev.</source>
        <translation>Sie sind nicht bei Ridivav Zeruvev angemeldet.</translation>
    </message>
</context>
<context>
    <name>ProxyCredentialsDialog</name>
    <message>
        <source>Enter proxy credentials</source>
        <translation>Proxy-Anmeldedaten eingeben</translation>
    </message>
    <message>
        <source>Enter your user name and password for the proxy server: %1:%2 (%3).</source>
        <translation>Geben Sie Ihren Benutzernamen und Ihr Kennwort für den Proxyserver ein: %1:%2 (%3).</translation>
    </message>
    <message>
        <source>User:</source>
        <translation>Benutzer:</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Kennwort:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>This session is active. Do you want to close the tab, or just end the session and keep the tab open?</source>
        <translation>Diese Sitzung ist aktiv. Möchten Sie den Tab schließen oder nur die Sitzung beenden und den Tab geöffnet lassen?</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>End session and Close tab</source>
        <translation>Sitzung beenden und Tab schließen</translation>
    </message>
    <message>
        <source>End session</source>
        <translation>Sitzung beenden</translation>
    </message>
</context>
<context>
    <name>ScreenChoosingDialog</name>
    <message>
        <source>Choose screen to share</source>
        <translation>Bildschirm zum Teilen auswählen</translation>
    </message>
    <message>
        <source>Select the screen you want to share with the end-user.</source>
        <translation>Wählen Sie den Bildschirm aus, den Sie mit dem Endbenutzer teilen möchten.</translation>
    </message>
    <message>
        <source>Available Screens</source>
        <translation>Verfügbare Bildschirme</translation>
    </message>
    <message>
        <source>Share</source>
        <translation>Teilen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>SideBarSwitcherWidget</name>
    <message>
        <source>Sessions</source>
        <translation>Sitzungen</translation>
    </message>
    <message>
        <source>Downloads</source>
        <translation>Downloads</translation>
    </message>
</context>
<context>
    <name>StyledMessageWidget</name>
    <message>
        <source>Looks like there is something wrong with your network connection. Please check your network and try again.</source>
        <translation>Offenbar stimmt etwas mit Ihrer Netzwerkverbindung nicht. Bitte überprüfen Sie Ihr Netzwerk und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>Try again</source>
        <translation>Erneut versuchen</translation>
    </message>
</context>
</TS>
