<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>BetaDownloadsMenuController</name>
    <message>
        <source>%1 (%2% completed)</source>
        <translation>%1 (%2% abgeschlossen)</translation>
    </message>
    <message>
        <source>%1 (Canceled)</source>
        <translation>%1 (Abgebrochen)</translation>
    </message>
    <message>
        <source>%1 (Failed)</source>
        <translation>%1 (Fehlgeschlagen)</translation>
    </message>
    <message>
        <source>No downloads available yet</source>
        <translation>Noch keine Downloads verfügbar</translation>
    </message>
</context>
<context>
    <name>WebZeruvevView</name>
    <message>
        <source>Exit full screen</source>
        <translation>Vollbild beenden</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>Ausschneiden</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>Einfügen</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Forward</source>
        <translation>Vorwärts</translation>
    </message>
    <message>
        <source>Repair...</source>
        <translation>Reparieren...</translation>
    </message>
    <message>
        <source>Reload</source>
        <translation>Neu laden</translation>
    </message>
    <message>
        <source>Export logs...</source>
        <translation>Protokolle exportieren...</translation>
    </message>
    <message>
        <source>Export diagnostic data...</source>
        <translation>Diagnosedaten exportieren...</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>File Manager room ID: %1.

The ID was automatically copied to the clipboard.</source>
        <translation>Raum-ID des Dateimanagers: %1.

Die ID wurde automatisch in die Zwischenablage kopiert.</translation>
    </message>
    <message>
        <source>WebEngine Render Process terminated. Status: %1. ExitCode: %2.</source>
        <translation>WebEngine-Renderprozess beendet. Status: %1. Exitcode: %2.</translation>
    </message>
    <message>
        <source>WebEngine Render Process crashed. Please visit our support page for possible solutions: </source>
        <translation>Der WebEngine-Renderprozess ist abgestürzt. Mögliche Lösungen finden Sie auf unserer Supportseite: </translation>
    </message>
</context>
</TS>
