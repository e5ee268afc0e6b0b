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
        <source>The application data directory can&apos;t be created. Some functions might not work properly. Contact your IT department.</source>
        <translation>Impossible de créer le dossier de données de l&apos;application. Certaines fonctions risquent de ne pas fonctionner correctement. Contactez votre service informatique.</translation>
    </message>
    <message>
        <source>The update could not be started. Please try again later.</source>
        <translation>La mise à jour n&apos;a pas pu être lancée. Veuillez réessayer plus tard.</translation>
    </message>
    <message>
        <source>A newer version of the application is available. Do you want to download it now?</source>
        <translation>Une version plus récente de l&apos;application est disponible. Voulez-vous la télécharger maintenant ?</translation>
    </message>
    <message>
        <source>New version available. To keep using the application, you need to update it to the latest version.</source>
        <translation>Nouvelle version disponible. Pour continuer à utiliser l&apos;application, vous devez la mettre à jour vers la dernière version.</translation>
    </message>
    <message>
        <source>Update now</source>
        <translation>Mettre à jour maintenant</translation>
    </message>
    <message>
        <source>Update on close</source>
        <translation>Mettre à jour à la fermeture</translation>
    </message>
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
<context>
    <name>Utils</name>
    <message>
        <source>GB</source>
        <translation>Go</translation>
    </message>
    <message>
        <source>MB</source>
        <translation>Mo</translation>
    </message>
    <message>
        <source>KB</source>
        <translation>Ko</translation>
    </message>
    <message>
        <source>B</source>
        <translation>o</translation>
    </message>
</context>
</TS>
