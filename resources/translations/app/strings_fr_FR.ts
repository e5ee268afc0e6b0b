<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>ApplicationServices</name>
    <message>
        <source>Invalid site URL detected, please check your settings.</source>
        <translation>URL de site non valide détectée, veuillez vérifier vos paramètres.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>The current %1 installation seems to be missing essential files.&lt;br&gt;&lt;br&gt;You can try automatic repair or ignoring this error. If these don&apos;t work, you need to re-install the application.&lt;br&gt;&lt;br&gt;For installation instructions, see the &lt;a href=&apos;%2&apos;&gt;related support article&lt;/a&gt;.</source>
        <translation>Il semble manquer des fichiers essentiels à l&apos;installation actuelle de %1.&lt;br&gt;&lt;br&gt;Vous pouvez tenter une réparation automatique ou ignorer cette erreur. Si cela ne suffit pas, vous devez réinstaller l&apos;application.&lt;br&gt;&lt;br&gt;Pour les instructions d&apos;installation, consultez l&apos;&lt;a href=&apos;%2&apos;&gt;article d&apos;assistance correspondant&lt;/a&gt;.</translation>
    </message>
    <message>
        <source>Automatic repair</source>
        <translation>Réparation automatique</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Quitter</translation>
    </message>
    <message>
        <source>Ignore</source>
        <translation>Ignorer</translation>
    </message>
    <message>
        <source>The application crash handling component can&apos;t be set up properly.</source>
        <translation>Le composant de gestion des plantages de l&apos;application ne peut pas être configuré correctement.</translation>
    </message>
</context>
</TS>
