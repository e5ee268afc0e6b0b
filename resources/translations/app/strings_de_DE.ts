<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>ApplicationServices</name>
    <message>
        <source>Invalid site URL detected, please check your settings.</source>
        <translation>Ungültige Website-URL erkannt, bitte überprüfen Sie Ihre Einstellungen.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>The current %1 installation seems to be missing essential files.&lt;br&gt;&lt;br&gt;You can try automatic repair or ignoring this error. If these don&apos;t work, you need to re-install the application.&lt;br&gt;&lt;br&gt;For installation instructions, see the &lt;a href=&apos;%2&apos;&gt;related support article&lt;/a&gt;.</source>
        <translation>In der aktuellen %1-Installation scheinen wichtige Dateien zu fehlen.&lt;br&gt;&lt;br&gt;Sie können eine automatische Reparatur versuchen oder diesen Fehler ignorieren. Wenn das nicht hilft, müssen Sie die Anwendung neu installieren.&lt;br&gt;&lt;br&gt;Eine Installationsanleitung finden Sie im &lt;a href=&apos;%2&apos;&gt;zugehörigen Support-Artikel&lt;/a&gt;.</translation>
    </message>
    <message>
        <source>Automatic repair</source>
        <translation>Automatische Reparatur</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Ignore</source>
        <translation>Ignorieren</translation>
    </message>
    <message>
        <source>The application crash handling component can&apos;t be set up properly.</source>
        <translation>Die Absturzbehandlung der Anwendung kann nicht richtig eingerichtet werden.</translation>
    </message>
</context>
</TS>
