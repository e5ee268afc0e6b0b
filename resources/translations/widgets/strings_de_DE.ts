<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AboutDialog</name>
    <message>
        <source>About</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>Version: %1</source>
        <translation>Version: %1</translation>
    </message>
    <message>
        <source>© %1 %2. All rights reserved.</source>
        <translation>© %1 %2. Alle Rechte vorbehalten.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>DeveloperSettingsDialog</name>
    <message>
        <source>Environment</source>
        <translation>Umgebung</translation>
    </message>
    <message>
        <source>Production</source>
        <translation>Produktion</translation>
    </message>
    <message>
        <source>Stage</source>
        <translation>Staging</translation>
    </message>
    <message>
        <source>Development</source>
        <translation>Entwicklung</translation>
    </message>
    <message>
        <source>Integration</source>
        <translation>Integration</translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>Benutzerdefiniert</translation>
    </message>
    <message>
        <source>Site:</source>
        <translation>Website:</translation>
    </message>
    <message>
        <source>Sessions backend:</source>
        <translation>Sitzungs-Backend:</translation>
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
        <translation>Fenstergeometrie beim Beenden speichern und beim Start wiederherstellen</translation>
    </message>
    <message>
        <source>Main Window:</source>
        <translation>Hauptfenster:</translation>
    </message>
    <message>
        <source>Other</source>
        <translation>Sonstiges</translation>
    </message>
    <message>
        <source>AccessToken:</source>
        <translation>Zugriffstoken:</translation>
    </message>
</context>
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
    <message>
        <source>The proxy server refused the user name or password. Enter them again.</source>
        <translation>Der Proxyserver hat den Benutzernamen oder das Kennwort abgelehnt. Geben Sie sie erneut ein.</translation>
    </message>
</context>
<context>
    <name>PellarAboutDialog</name>
    <message>
        <source>About</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>Version: %1</source>
        <translation>Version: %1</translation>
    </message>
    <message>
        <source>Third-party licenses</source>
        <translation>Lizenzen von Drittanbietern</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>© %1 %2. All rights reserved.</source>
        <translation>© %1 %2. Alle Rechte vorbehalten.</translation>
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
    <name>SettingsDialog</name>
    <message>
        <source>Toggle chat window</source>
        <translation>Chatfenster ein/aus</translation>
    </message>
    <message>
        <source>FullScreen on/off</source>
        <translation>Vollbild ein/aus</translation>
    </message>
    <message>
        <source>Take snapshot</source>
        <translation>Momentaufnahme erstellen</translation>
    </message>
    <message>
        <source>Send Ctrl+Alt+Del</source>
        <translation>Strg+Alt+Entf senden</translation>
    </message>
    <message>
        <source>End session</source>
        <translation>Sitzung beenden</translation>
    </message>
    <message>
        <source>Quality indicator</source>
        <translation>Qualitätsanzeige</translation>
    </message>
    <message>
        <source>English (US)</source>
        <translation>Englisch (USA)</translation>
    </message>
    <message>
        <source>German</source>
        <translation>Deutsch</translation>
    </message>
    <message>
        <source>Spanish</source>
        <translation>Spanisch</translation>
    </message>
    <message>
        <source>French</source>
        <translation>Französisch</translation>
    </message>
    <message>
        <source>Italian</source>
        <translation>Italienisch</translation>
    </message>
    <message>
        <source>Brazilian Portuguese</source>
        <translation>Brasilianisches Portugiesisch</translation>
    </message>
    <message>
        <source>Preferences</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Allgemein</translation>
    </message>
    <message>
        <source>Keyboard</source>
        <translation>Tastatur</translation>
    </message>
    <message>
        <source>Sign in</source>
        <translation>Anmelden</translation>
    </message>
    <message>
        <source>Signed in as:</source>
        <translation>Angemeldet als:</translation>
    </message>
    <message>
        <source>Downloads</source>
        <translation>Downloads</translation>
    </message>
    <message>
        <source>Downloads folder:</source>
        <translation>Download-Ordner:</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>Durchsuchen</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Sprache</translation>
    </message>
    <message>
        <source>Theme</source>
        <translation>Design</translation>
    </message>
    <message>
        <source>Light</source>
        <translation>Hell</translation>
    </message>
    <message>
        <source>Dark</source>
        <translation>Dunkel</translation>
    </message>
    <message>
        <source>Keyboard layout</source>
        <translation>Tastaturlayout</translation>
    </message>
    <message>
        <source>Local</source>
        <translation>Lokal</translation>
    </message>
    <message>
        <source>Remote</source>
        <translation>Remote</translation>
    </message>
    <message>
        <source>Host Key</source>
        <translation>Host-Taste</translation>
    </message>
    <message>
        <source>Add host key combination to release focus from remote computer back to the local machine.</source>
        <translation>Fügen Sie eine Host-Tastenkombination hinzu, um den Fokus vom Remote-Computer zurück an den lokalen Computer zu geben.</translation>
    </message>
    <message>
        <source>Host key combination:</source>
        <translation>Host-Tastenkombination:</translation>
    </message>
    <message>
        <source>Disable host key</source>
        <translation>Host-Taste deaktivieren</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>Reset host key to default value</source>
        <translation>Host-Taste auf den Standardwert zurücksetzen</translation>
    </message>
    <message>
        <source>Disabled</source>
        <translation>Deaktiviert</translation>
    </message>
    <message>
        <source>Delete shortcut</source>
        <translation>Tastenkürzel löschen</translation>
    </message>
    <message>
        <source>Reset shortcut to default value</source>
        <translation>Tastenkürzel auf den Standardwert zurücksetzen</translation>
    </message>
    <message>
        <source>Select folder</source>
        <translation>Ordner auswählen</translation>
    </message>
    <message>
        <source>%1 is already the shortcut of &quot;%2&quot;.</source>
        <translation>%1 ist bereits das Tastenkürzel von „%2“.</translation>
    </message>
    <message>
        <source>%1 cannot be written. Choose a folder where files can be saved.</source>
        <translation>In %1 kann nicht geschrieben werden. Wählen Sie einen Ordner, in dem Dateien gespeichert werden können.</translation>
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
    <message>
        <source>Signing in to the proxy server was cancelled. The proxy server requires a user name and password: try again to enter them.</source>
        <translation>Die Anmeldung am Proxyserver wurde abgebrochen. Der Proxyserver verlangt einen Benutzernamen und ein Kennwort: Versuchen Sie es erneut, um sie einzugeben.</translation>
    </message>
    <message>
        <source>The server refused the connection. It may be down or restarting: please try again later.</source>
        <translation>Der Server hat die Verbindung abgelehnt. Er ist möglicherweise ausgefallen oder wird neu gestartet: Bitte versuchen Sie es später erneut.</translation>
    </message>
    <message>
        <source>The server answered with an error (HTTP status %1). It may be having problems: please try again later.</source>
        <translation>Der Server hat mit einem Fehler geantwortet (HTTP-Status %1). Er hat möglicherweise Probleme: Bitte versuchen Sie es später erneut.</translation>
    </message>
</context>
<context>
    <name>ThirdPartyLicensesDialog</name>
    <message>
        <source>Third-party licenses</source>
        <translation>Lizenzen von Drittanbietern</translation>
    </message>
    <message>
        <source>About Qt</source>
        <translation>Über Qt</translation>
    </message>
</context>
<context>
    <name>RepairController</name>
    <message>
        <source>Repair</source>
        <translation>Reparatur</translation>
    </message>
    <message>
        <source>Repairing will attempt to resolve unexpected issues and reload the Ridivav Zeruvev. You&apos;ll have to sign in again after a hard repair. Running support sessions can be affected.</source>
        <translation>Die Reparatur versucht, unerwartete Probleme zu beheben, und lädt die Ridivav Zeruvev neu. Nach einer gründlichen Reparatur müssen Sie sich erneut anmelden. Laufende Support-Sitzungen können beeinträchtigt werden.</translation>
    </message>
    <message>
        <source>Soft repair</source>
        <translation>Einfache Reparatur</translation>
    </message>
    <message>
        <source>Hard repair</source>
        <translation>Gründliche Reparatur</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>NoticeBar</name>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Close notice</source>
        <translation>Hinweis schließen</translation>
    </message>
</context>
</TS>
