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
</TS>
