<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>QObject</name>
    <message>
        <source>The application data directory can&apos;t be created. Some functions might not work properly. Contact your IT department.</source>
        <translation>Das Anwendungsdatenverzeichnis kann nicht erstellt werden. Einige Funktionen arbeiten möglicherweise nicht richtig. Wenden Sie sich an Ihre IT-Abteilung.</translation>
    </message>
    <message>
        <source>The update could not be started. Please try again later.</source>
        <translation>Das Update konnte nicht gestartet werden. Bitte versuchen Sie es später erneut.</translation>
    </message>
    <message>
        <source>A newer version of the application is available. Do you want to download it now?</source>
        <translation>Eine neuere Version der Anwendung ist verfügbar. Möchten Sie sie jetzt herunterladen?</translation>
    </message>
    <message>
        <source>New version available. To keep using the application, you need to update it to the latest version.</source>
        <translation>Neue Version verfügbar. Um die Anwendung weiter zu verwenden, müssen Sie sie auf die neueste Version aktualisieren.</translation>
    </message>
    <message>
        <source>Update now</source>
        <translation>Jetzt aktualisieren</translation>
    </message>
    <message>
        <source>Update on close</source>
        <translation>Beim Schließen aktualisieren</translation>
    </message>
</context>
<context>
    <name>StorageAlert</name>
    <message>
        <source>Your settings cannot be saved: the disk may be full or the configuration folder read-only. Changes made now are lost when the application closes.</source>
        <translation>Ihre Einstellungen können nicht gespeichert werden: Der Datenträger ist möglicherweise voll oder der Konfigurationsordner schreibgeschützt. Jetzt vorgenommene Änderungen gehen beim Schließen der Anwendung verloren.</translation>
    </message>
    <message>
        <source>The log file cannot be written: the disk may be full. Problems that occur now may not be found later.</source>
        <translation>Die Protokolldatei kann nicht geschrieben werden: Der Datenträger ist möglicherweise voll. Probleme, die jetzt auftreten, lassen sich später womöglich nicht nachvollziehen.</translation>
    </message>
    <message>
        <source>The application&apos;s data cannot be saved: the disk may be full or the data folder read-only. Stored web console data, usage data and crash reports may be lost.</source>
        <translation>Die Daten der Anwendung können nicht gespeichert werden: Der Datenträger ist möglicherweise voll oder der Datenordner schreibgeschützt. Gespeicherte Daten der Webkonsole, Nutzungsdaten und Absturzberichte können verloren gehen.</translation>
    </message>
</context>
<context>
    <name>Utils</name>
    <message>
        <source>GB</source>
        <translation>GB</translation>
    </message>
    <message>
        <source>MB</source>
        <translation>MB</translation>
    </message>
    <message>
        <source>KB</source>
        <translation>KB</translation>
    </message>
    <message>
        <source>B</source>
        <translation>B</translation>
    </message>
</context>
<context>
    <name>Logging</name>
    <message>
        <source>Log not exported</source>
        <translation>Protokoll nicht exportiert</translation>
    </message>
    <message>
        <source>Name already taken</source>
        <translation>Name bereits vergeben</translation>
    </message>
    <message>
        <source>A file named &quot;%1&quot; already exists in that folder. Please choose another name.</source>
        <translation>In diesem Ordner gibt es bereits eine Datei namens „%1“. Bitte wählen Sie einen anderen Namen.</translation>
    </message>
    <message>
        <source>The log could not be saved as:</source>
        <translation>Das Protokoll konnte nicht gespeichert werden unter:</translation>
    </message>
    <message>
        <source>Log exported</source>
        <translation>Protokoll exportiert</translation>
    </message>
    <message>
        <source>The log was saved as:</source>
        <translation>Das Protokoll wurde gespeichert unter:</translation>
    </message>
</context>
</TS>
