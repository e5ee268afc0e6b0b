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
</context>
</TS>
