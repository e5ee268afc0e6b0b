<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>QObject</name>
    <message>
        <source>The application data directory can&apos;t be created. Some functions might not work properly. Contact your IT department.</source>
        <translation>Das Anwendungsdatenverzeichnis kann nicht erstellt werden. Einige Funktionen arbeiten möglicherweise nicht richtig. Wenden Sie sich an Ihre IT-Abteilung.</translation>
    </message>
</context>
</TS>
