<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it_IT">
<context>
    <name>MainWindow</name>
    <message>
        <source>Download started</source>
        <translation>Download avviato</translation>
    </message>
    <message>
        <source>File will be saved at: %1.</source>
        <translation>Il file verrà salvato in: %1.</translation>
    </message>
    <message>
        <source>Download finished</source>
        <translation>Download completato</translation>
    </message>
    <message>
        <source>File successfully downloaded: %1.</source>
        <translation>File scaricato correttamente: %1.</translation>
    </message>
</context>
</TS>
