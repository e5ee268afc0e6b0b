<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>MainWindow</name>
    <message>
        <source>Download started</source>
        <translation>Download gestartet</translation>
    </message>
    <message>
        <source>File will be saved at: %1.</source>
        <translation>Die Datei wird gespeichert unter: %1.</translation>
    </message>
    <message>
        <source>Download finished</source>
        <translation>Download abgeschlossen</translation>
    </message>
    <message>
        <source>File successfully downloaded: %1.</source>
        <translation>Datei erfolgreich heruntergeladen: %1.</translation>
    </message>
    <message>
        <source>Session not created</source>
        <translation>Sitzung nicht erstellt</translation>
    </message>
    <message>
        <source>The console has no usable address for the sessions service.</source>
        <translation>Die Konsole hat keine verwendbare Adresse für den Sitzungsdienst.</translation>
    </message>
    <message>
        <source>The sessions service did not accept the sign-in. Please try again in a moment.</source>
        <translation>Der Sitzungsdienst hat die Anmeldung nicht angenommen. Bitte versuchen Sie es gleich noch einmal.</translation>
    </message>
    <message>
        <source>The sessions service could not be reached: %1</source>
        <translation>Der Sitzungsdienst war nicht erreichbar: %1</translation>
    </message>
    <message>
        <source>The answer of the sessions service could not be read.</source>
        <translation>Die Antwort des Sitzungsdienstes konnte nicht gelesen werden.</translation>
    </message>
    <message>
        <source>Signed out</source>
        <translation>Abgemeldet</translation>
    </message>
    <message>
        <source>Your sign-in has expired. Please sign in again.</source>
        <translation>Ihre Anmeldung ist abgelaufen. Bitte melden Sie sich erneut an.</translation>
    </message>
    <message>
        <source>Session not ended</source>
        <translation>Sitzung nicht beendet</translation>
    </message>
    <message>
        <source>The console is not open.</source>
        <translation>Die Konsole ist nicht geöffnet.</translation>
    </message>
    <message>
        <source>No support session is active.</source>
        <translation>Es ist keine Support-Sitzung aktiv.</translation>
    </message>
    <message>
        <source>The console is not connected. Please try again once it has loaded.</source>
        <translation>Die Konsole ist nicht verbunden. Bitte versuchen Sie es erneut, sobald sie geladen ist.</translation>
    </message>
    <message>
        <source>Download failed</source>
        <translation>Download fehlgeschlagen</translation>
    </message>
    <message>
        <source>%1 was not downloaded: %2</source>
        <translation>%1 wurde nicht heruntergeladen: %2</translation>
    </message>
    <message>
        <source>Please sign in first, then create the session again.</source>
        <translation>Bitte melden Sie sich zuerst an und erstellen Sie die Sitzung dann erneut.</translation>
    </message>
    <message>
        <source>The link does not lead to the console&apos;s site.</source>
        <translation>Der Link führt nicht zur Website der Konsole.</translation>
    </message>
    <message>
        <source>The console does not open links from outside in it, even once you are signed in. Please sign in and find the page in the console.</source>
        <translation>Die Konsole öffnet keine Links von außerhalb, auch nicht, wenn Sie angemeldet sind. Bitte melden Sie sich an und suchen Sie die Seite in der Konsole.</translation>
    </message>
    <message>
        <source>The console is already open and does not open links from outside in it. Please find the page in the console.</source>
        <translation>Die Konsole ist bereits geöffnet und öffnet keine Links von außerhalb. Bitte suchen Sie die Seite in der Konsole.</translation>
    </message>
    <message>
        <source>Link not opened</source>
        <translation>Link nicht geöffnet</translation>
    </message>
    <message>
        <source>File not opened</source>
        <translation>Datei nicht geöffnet</translation>
    </message>
    <message>
        <source>No program could open %1. It is saved in %2.</source>
        <translation>Kein Programm konnte %1 öffnen. Die Datei ist gespeichert unter %2.</translation>
    </message>
    <message>
        <source>Folder not shown</source>
        <translation>Ordner nicht angezeigt</translation>
    </message>
    <message>
        <source>No program could show the folder of %1. It is saved in %2.</source>
        <translation>Kein Programm konnte den Ordner von %1 anzeigen. Die Datei ist gespeichert unter %2.</translation>
    </message>
</context>
</TS>
