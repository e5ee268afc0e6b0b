<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it_IT">
<context>
    <name>BetaDownloadsMenuController</name>
    <message>
        <source>%1 (%2% completed)</source>
        <translation>%1 (%2% completato)</translation>
    </message>
    <message>
        <source>%1 (Canceled)</source>
        <translation>%1 (Annullato)</translation>
    </message>
    <message>
        <source>%1 (Failed)</source>
        <translation>%1 (Non riuscito)</translation>
    </message>
    <message>
        <source>No downloads available yet</source>
        <translation>Nessun download ancora disponibile</translation>
    </message>
</context>
</TS>
