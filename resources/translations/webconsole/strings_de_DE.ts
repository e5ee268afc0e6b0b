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
<context>
    <name>PrintDialog</name>
    <message>
        <source>Print</source>
        <translation>Drucken</translation>
    </message>
    <message>
        <source>0 pages</source>
        <translation>0 Seiten</translation>
    </message>
    <message>
        <source>Destination</source>
        <translation>Ziel</translation>
    </message>
    <message>
        <source>Pages</source>
        <translation>Seiten</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Alle</translation>
    </message>
    <message>
        <source>Even</source>
        <translation>Gerade</translation>
    </message>
    <message>
        <source>Odd</source>
        <translation>Ungerade</translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>Benutzerdefiniert</translation>
    </message>
    <message>
        <source>e.g. 2-6, 9, 12-16</source>
        <translation>z. B. 2-6, 9, 12-16</translation>
    </message>
    <message>
        <source>Set</source>
        <translation>Übernehmen</translation>
    </message>
    <message>
        <source>Resolution</source>
        <translation>Auflösung</translation>
    </message>
    <message>
        <source>dpi</source>
        <translation>dpi</translation>
    </message>
    <message>
        <source>Page setup</source>
        <translation>Seite einrichten</translation>
    </message>
    <message>
        <source>Save to PDF</source>
        <translation>Als PDF speichern</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>page</source>
        <translation>Seite</translation>
    </message>
    <message>
        <source>pages</source>
        <translation>Seiten</translation>
    </message>
    <message>
        <source>Rendering page %1 (%2 of %3)</source>
        <translation>Seite %1 wird aufbereitet (%2 von %3)</translation>
    </message>
    <message>
        <source>Printing...</source>
        <translation>Wird gedruckt...</translation>
    </message>
    <message>
        <source>Printing failed</source>
        <translation>Drucken fehlgeschlagen</translation>
    </message>
</context>
<context>
    <name>PrintDialogProgressOverlay</name>
    <message>
        <source>Generating preview...</source>
        <translation>Vorschau wird erstellt...</translation>
    </message>
</context>
<context>
    <name>WebZeruvevView</name>
    <message>
        <source>Save to PDF</source>
        <translation>Als PDF speichern</translation>
    </message>
    <message>
        <source>Failed to save PDF at the selected location</source>
        <translation>Das PDF konnte am gewählten Ort nicht gespeichert werden</translation>
    </message>
</context>
<context>
    <name>PdfRenderWorker</name>
    <message>
        <source>The printer could not be opened.</source>
        <translation>Der Drucker konnte nicht geöffnet werden.</translation>
    </message>
</context>
<context>
    <name>DownloadController</name>
    <message>
        <source>The downloads folder %1 cannot be written. Choose another one in Preferences.</source>
        <translation>In den Download-Ordner %1 kann nicht geschrieben werden. Wählen Sie in den Einstellungen einen anderen.</translation>
    </message>
    <message>
        <source>The connection broke off before the whole file arrived.</source>
        <translation>Die Verbindung brach ab, bevor die ganze Datei angekommen war.</translation>
    </message>
    <message>
        <source>The download was interrupted (reason %1).</source>
        <translation>Der Download wurde unterbrochen (Grund %1).</translation>
    </message>
</context>
</TS>
