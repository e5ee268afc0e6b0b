<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>QObject</name>
    <message>
        <source>About %1</source>
        <translation>À propos de %1</translation>
    </message>
    <message>
        <source>Preferences...</source>
        <translation>Préférences...</translation>
    </message>
    <message>
        <source>Check for updates</source>
        <translation>Rechercher des mises à jour</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Aide</translation>
    </message>
    <message>
        <source>Sign out</source>
        <translation>Se déconnecter</translation>
    </message>
    <message>
        <source>View unattended devices</source>
        <translation>Afficher les appareils sans surveillance</translation>
    </message>
    <message>
        <source>Repair...</source>
        <translation>Réparer...</translation>
    </message>
    <message>
        <source>Quit %1</source>
        <translation>Quitter %1</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>Couper</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copier</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>Coller</translation>
    </message>
    <message>
        <source>Select all</source>
        <translation>Tout sélectionner</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Rechercher</translation>
    </message>
    <message>
        <source>Create new session</source>
        <translation>Créer une nouvelle session</translation>
    </message>
    <message>
        <source>Create new Camera share session</source>
        <translation>Créer une nouvelle session de partage de caméra</translation>
    </message>
    <message>
        <source>Join session</source>
        <translation>Rejoindre la session</translation>
    </message>
    <message>
        <source>Invite agent</source>
        <translation>Inviter un agent</translation>
    </message>
    <message>
        <source>Transfer session</source>
        <translation>Transférer la session</translation>
    </message>
    <message>
        <source>End session</source>
        <translation>Mettre fin à la session</translation>
    </message>
    <message>
        <source>Go to Support home</source>
        <translation>Aller à l'accueil du support</translation>
    </message>
    <message>
        <source>Toggle clipboard sync</source>
        <translation>Activer/désactiver la synchronisation du presse-papiers</translation>
    </message>
    <message>
        <source>Switch monitor</source>
        <translation>Changer d'écran</translation>
    </message>
    <message>
        <source>Add device</source>
        <translation>Ajouter un appareil</translation>
    </message>
    <message>
        <source>Turn on admin mode</source>
        <translation>Activer le mode administrateur</translation>
    </message>
    <message>
        <source>Reboot device</source>
        <translation>Redémarrer l'appareil</translation>
    </message>
    <message>
        <source>Send file</source>
        <translation>Envoyer un fichier</translation>
    </message>
    <message>
        <source>Create snapshot</source>
        <translation>Créer un instantané</translation>
    </message>
    <message>
        <source>Share your screen</source>
        <translation>Partager votre écran</translation>
    </message>
    <message>
        <source>Chat</source>
        <translation>Chat</translation>
    </message>
    <message>
        <source>File browser</source>
        <translation>Explorateur de fichiers</translation>
    </message>
    <message>
        <source>Device info</source>
        <translation>Informations sur l'appareil</translation>
    </message>
    <message>
        <source>Notes</source>
        <translation>Notes</translation>
    </message>
    <message>
        <source>Zeruvev dashboard</source>
        <translation>Tableau de bord Zeruvev</translation>
    </message>
    <message>
        <source>Unattended devices</source>
        <translation>Appareils sans surveillance</translation>
    </message>
    <message>
        <source>Go to downloads folder</source>
        <translation>Aller au dossier des téléchargements</translation>
    </message>
    <message>
        <source>Actual size</source>
        <translation>Taille réelle</translation>
    </message>
    <message>
        <source>Scale to fit</source>
        <translation>Ajuster à la fenêtre</translation>
    </message>
    <message>
        <source>Zoom in</source>
        <translation>Zoom avant</translation>
    </message>
    <message>
        <source>Zoom out</source>
        <translation>Zoom arrière</translation>
    </message>
    <message>
        <source>Toggle full screen mode</source>
        <translation>Activer/désactiver le mode plein écran</translation>
    </message>
    <message>
        <source>Go to Devices</source>
        <translation>Aller aux appareils</translation>
    </message>
    <message>
        <source>Go to Support</source>
        <translation>Aller au support</translation>
    </message>
    <message>
        <source>Go to Helpdesk</source>
        <translation>Aller au helpdesk</translation>
    </message>
    <message>
        <source>Go to Reporting</source>
        <translation>Aller aux rapports</translation>
    </message>
    <message>
        <source>Telemetry Browser</source>
        <translation>Navigateur de télémétrie</translation>
    </message>
    <message>
        <source>Initiate OAuth login</source>
        <translation>Lancer la connexion OAuth</translation>
    </message>
    <message>
        <source>Reconnecting</source>
        <translation>Reconnexion</translation>
    </message>
    <message>
        <source>Idle</source>
        <translation>Inactive</translation>
    </message>
    <message>
        <source>Creating session</source>
        <translation>Création de la session</translation>
    </message>
    <message>
        <source>In session</source>
        <translation>En session</translation>
    </message>
    <message>
        <source>Remote control</source>
        <translation>Contrôle à distance</translation>
    </message>
    <message>
        <source>Remote view</source>
        <translation>Affichage à distance</translation>
    </message>
    <message>
        <source>Session moved</source>
        <translation>Session déplacée</translation>
    </message>
    <message>
        <source>Session transferred</source>
        <translation>Session transférée</translation>
    </message>
    <message>
        <source>Wrap-up session</source>
        <translation>Clôture de la session</translation>
    </message>
    <message>
        <source>Session ended</source>
        <translation>Session terminée</translation>
    </message>
    <message>
        <source>Session report</source>
        <translation>Rapport de session</translation>
    </message>
    <message>
        <source>Agent screen share</source>
        <translation>Partage d'écran de l'agent</translation>
    </message>
    <message>
        <source>Customer</source>
        <translation>Client</translation>
    </message>
    <message>
        <source>Zeruvev</source>
        <translation>Zeruvev</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>Chargement...</translation>
    </message>
</context>
<context>
    <name>SessionMenuController</name>
    <message>
        <source>%1 Session (%2)</source>
        <translation>Session %1 (%2)</translation>
    </message>
    <message>
        <source>%1</source>
        <translation>%1</translation>
    </message>
    <message>
        <source>%1 Session</source>
        <translation>Session %1</translation>
    </message>
</context>
<context>
    <name>SystemMenuController</name>
    <message>
        <source>File</source>
        <translation>Fichier</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Édition</translation>
    </message>
    <message>
        <source>Session</source>
        <translation>Session</translation>
    </message>
    <message>
        <source>Tools</source>
        <translation>Outils</translation>
    </message>
    <message>
        <source>View</source>
        <translation>Affichage</translation>
    </message>
    <message>
        <source>Downloads</source>
        <translation>Téléchargements</translation>
    </message>
    <message>
        <source>Developer</source>
        <translation>Développeur</translation>
    </message>
</context>
</TS>
