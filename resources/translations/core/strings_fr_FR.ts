<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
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
</context>
<context>
    <name>StorageAlert</name>
    <message>
        <source>Your settings cannot be saved: the disk may be full or the configuration folder read-only. Changes made now are lost when the application closes.</source>
        <translation>Vos paramètres ne peuvent pas être enregistrés : le disque est peut-être plein ou le dossier de configuration en lecture seule. Les modifications effectuées maintenant seront perdues à la fermeture de l&apos;application.</translation>
    </message>
    <message>
        <source>The log file cannot be written: the disk may be full. Problems that occur now may not be found later.</source>
        <translation>Le fichier journal ne peut pas être écrit : le disque est peut-être plein. Les problèmes qui surviennent maintenant risquent de ne pas pouvoir être retrouvés plus tard.</translation>
    </message>
    <message>
        <source>The application&apos;s data cannot be saved: the disk may be full or the data folder read-only. Stored web console data, usage data and crash reports may be lost.</source>
        <translation>Les données de l&apos;application ne peuvent pas être enregistrées : le disque est peut-être plein ou le dossier de données en lecture seule. Les données enregistrées de la console web, les données d&apos;utilisation et les rapports de plantage risquent d&apos;être perdus.</translation>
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
<context>
    <name>Logging</name>
    <message>
        <source>Log not exported</source>
        <translation>Journal non exporté</translation>
    </message>
    <message>
        <source>Name already taken</source>
        <translation>Nom déjà utilisé</translation>
    </message>
    <message>
        <source>A file named &quot;%1&quot; already exists in that folder. Please choose another name.</source>
        <translation>Un fichier nommé « %1 » existe déjà dans ce dossier. Veuillez choisir un autre nom.</translation>
    </message>
    <message>
        <source>The log could not be saved as:</source>
        <translation>Le journal n’a pas pu être enregistré sous :</translation>
    </message>
    <message>
        <source>Log exported</source>
        <translation>Journal exporté</translation>
    </message>
    <message>
        <source>The log was saved as:</source>
        <translation>Le journal a été enregistré sous :</translation>
    </message>
</context>
</TS>
