<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>QObject</name>
    <message>
        <source>About %1</source>
        <translation>Über %1</translation>
    </message>
    <message>
        <source>Preferences...</source>
        <translation>Einstellungen...</translation>
    </message>
    <message>
        <source>Check for updates</source>
        <translation>Nach Updates suchen</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>Sign out</source>
        <translation>Abmelden</translation>
    </message>
    <message>
        <source>View unattended devices</source>
        <translation>Unbeaufsichtigte Geräte anzeigen</translation>
    </message>
    <message>
        <source>Repair...</source>
        <translation>Reparieren...</translation>
    </message>
    <message>
        <source>Quit %1</source>
        <translation>%1 beenden</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>Ausschneiden</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>Einfügen</translation>
    </message>
    <message>
        <source>Select all</source>
        <translation>Alles auswählen</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>Create new session</source>
        <translation>Neue Sitzung erstellen</translation>
    </message>
    <message>
        <source>Create new Camera share session</source>
        <translation>Neue Kamerafreigabe-Sitzung erstellen</translation>
    </message>
    <message>
        <source>Join session</source>
        <translation>Sitzung beitreten</translation>
    </message>
    <message>
        <source>Invite agent</source>
        <translation>Agenten einladen</translation>
    </message>
    <message>
        <source>Transfer session</source>
        <translation>Sitzung übertragen</translation>
    </message>
    <message>
        <source>End session</source>
        <translation>Sitzung beenden</translation>
    </message>
    <message>
        <source>Go to Support home</source>
        <translation>Zur Support-Startseite</translation>
    </message>
    <message>
        <source>Toggle clipboard sync</source>
        <translation>Zwischenablage-Synchronisierung umschalten</translation>
    </message>
    <message>
        <source>Switch monitor</source>
        <translation>Monitor wechseln</translation>
    </message>
    <message>
        <source>Add device</source>
        <translation>Gerät hinzufügen</translation>
    </message>
    <message>
        <source>Turn on admin mode</source>
        <translation>Administratormodus einschalten</translation>
    </message>
    <message>
        <source>Reboot device</source>
        <translation>Gerät neu starten</translation>
    </message>
    <message>
        <source>Send file</source>
        <translation>Datei senden</translation>
    </message>
    <message>
        <source>Create snapshot</source>
        <translation>Momentaufnahme erstellen</translation>
    </message>
    <message>
        <source>Share your screen</source>
        <translation>Bildschirm freigeben</translation>
    </message>
    <message>
        <source>Chat</source>
        <translation>Chat</translation>
    </message>
    <message>
        <source>File browser</source>
        <translation>Dateibrowser</translation>
    </message>
    <message>
        <source>Device info</source>
        <translation>Geräteinformationen</translation>
    </message>
    <message>
        <source>Notes</source>
        <translation>Notizen</translation>
    </message>
    <message>
        <source>Zeruvev dashboard</source>
        <translation>Zeruvev-Dashboard</translation>
    </message>
    <message>
        <source>Unattended devices</source>
        <translation>Unbeaufsichtigte Geräte</translation>
    </message>
    <message>
        <source>Go to downloads folder</source>
        <translation>Zum Download-Ordner</translation>
    </message>
    <message>
        <source>Actual size</source>
        <translation>Originalgröße</translation>
    </message>
    <message>
        <source>Scale to fit</source>
        <translation>An Fenster anpassen</translation>
    </message>
    <message>
        <source>Zoom in</source>
        <translation>Vergrößern</translation>
    </message>
    <message>
        <source>Zoom out</source>
        <translation>Verkleinern</translation>
    </message>
    <message>
        <source>Toggle full screen mode</source>
        <translation>Vollbildmodus umschalten</translation>
    </message>
    <message>
        <source>Go to Devices</source>
        <translation>Zu Geräte</translation>
    </message>
    <message>
        <source>Go to Support</source>
        <translation>Zu Support</translation>
    </message>
    <message>
        <source>Go to Helpdesk</source>
        <translation>Zu Helpdesk</translation>
    </message>
    <message>
        <source>Go to Reporting</source>
        <translation>Zu Berichte</translation>
    </message>
    <message>
        <source>Telemetry Browser</source>
        <translation>Telemetrie-Browser</translation>
    </message>
    <message>
        <source>Initiate OAuth login</source>
        <translation>OAuth-Anmeldung starten</translation>
    </message>
    <message>
        <source>Reconnecting</source>
        <translation>Verbindung wird wiederhergestellt</translation>
    </message>
    <message>
        <source>Idle</source>
        <translation>Inaktiv</translation>
    </message>
    <message>
        <source>Creating session</source>
        <translation>Sitzung wird erstellt</translation>
    </message>
    <message>
        <source>In session</source>
        <translation>In Sitzung</translation>
    </message>
    <message>
        <source>Remote control</source>
        <translation>Fernsteuerung</translation>
    </message>
    <message>
        <source>Remote view</source>
        <translation>Fernansicht</translation>
    </message>
    <message>
        <source>Session moved</source>
        <translation>Sitzung verschoben</translation>
    </message>
    <message>
        <source>Session transferred</source>
        <translation>Sitzung übertragen</translation>
    </message>
    <message>
        <source>Wrap-up session</source>
        <translation>Sitzung abschließen</translation>
    </message>
    <message>
        <source>Session ended</source>
        <translation>Sitzung beendet</translation>
    </message>
    <message>
        <source>Session report</source>
        <translation>Sitzungsbericht</translation>
    </message>
    <message>
        <source>Agent screen share</source>
        <translation>Bildschirmfreigabe des Agenten</translation>
    </message>
    <message>
        <source>Customer</source>
        <translation>Kunde</translation>
    </message>
    <message>
        <source>Zeruvev</source>
        <translation>Zeruvev</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>Wird geladen...</translation>
    </message>
</context>
<context>
    <name>SessionMenuController</name>
    <message>
        <source>%1 Session (%2)</source>
        <translation>Sitzung %1 (%2)</translation>
    </message>
    <message>
        <source>%1</source>
        <translation>%1</translation>
    </message>
    <message>
        <source>%1 Session</source>
        <translation>Sitzung %1</translation>
    </message>
</context>
<context>
    <name>SystemMenuController</name>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Bearbeiten</translation>
    </message>
    <message>
        <source>Session</source>
        <translation>Sitzung</translation>
    </message>
    <message>
        <source>Tools</source>
        <translation>Werkzeuge</translation>
    </message>
    <message>
        <source>View</source>
        <translation>Ansicht</translation>
    </message>
    <message>
        <source>Downloads</source>
        <translation>Downloads</translation>
    </message>
    <message>
        <source>Developer</source>
        <translation>Entwickler</translation>
    </message>
</context>
</TS>
