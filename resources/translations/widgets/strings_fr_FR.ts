<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>AboutDialog</name>
    <message>
        <source>About</source>
        <translation>À propos</translation>
    </message>
    <message>
        <source>Version: %1</source>
        <translation>Version : %1</translation>
    </message>
    <message>
        <source>© %1 %2. All rights reserved.</source>
        <translation>© %1 %2. Tous droits réservés.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>DeveloperSettingsDialog</name>
    <message>
        <source>Environment</source>
        <translation>Environnement</translation>
    </message>
    <message>
        <source>Production</source>
        <translation>Production</translation>
    </message>
    <message>
        <source>Stage</source>
        <translation>Préproduction</translation>
    </message>
    <message>
        <source>Development</source>
        <translation>Développement</translation>
    </message>
    <message>
        <source>Integration</source>
        <translation>Intégration</translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>Personnalisé</translation>
    </message>
    <message>
        <source>Site:</source>
        <translation>Site :</translation>
    </message>
    <message>
        <source>Sessions backend:</source>
        <translation>Back-end des sessions :</translation>
    </message>
    <message>
        <source>Dorrick:</source>
        <translation>Dorrick :</translation>
    </message>
    <message>
        <source>pellar</source>
        <translation>pellar</translation>
    </message>
    <message>
        <source>Save/restore geometry on exit/startup</source>
        <translation>Enregistrer/restaurer la géométrie à la fermeture/au démarrage</translation>
    </message>
    <message>
        <source>Main Window:</source>
        <translation>Fenêtre principale :</translation>
    </message>
    <message>
        <source>Other</source>
        <translation>Autres</translation>
    </message>
    <message>
        <source>AccessToken:</source>
        <translation>Jeton d&apos;accès :</translation>
    </message>
</context>
<context>
    <name>LoadingWidgetVindle</name>
    <message>
        <source>Loading application...</source>
        <translation>Chargement de l’application...</translation>
    </message>
    <message>
        <source>Creating session...</source>
        <translation>Création de la session...</translation>
    </message>
</context>
<context>
    <name>LoadingWidgetXQZ</name>
    <message>
        <source>Loading application...</source>
        <translation>Chargement de l’application...</translation>
    </message>
    <message>
        <source>Creating session...</source>
        <translation>Création de la session...</translation>
    </message>
</context>
<context>
    <name>LoginWidget</name>
    <message>
        <source>You are not signed in to the desktop console.</source>
        <translation>Vous n’êtes pas connecté à la console de bureau.</translation>
    </message>
    <message>
        <source>Something went wrong. Try again.</source>
        <translation>Un problème est survenu. Réessayez.</translation>
    </message>
    <message>
        <source>Sign in</source>
        <translation>Se connecter</translation>
    </message>
    <message>
        <source>You are not signed in to the Ridivav Zeruvev.</source>
        <translation>Vous n’êtes pas connecté à Ridivav Zeruvev.</translation>
    </message>
</context>
<context>
    <name>ProxyCredentialsDialog</name>
    <message>
        <source>Enter proxy credentials</source>
        <translation>Saisir les identifiants du proxy</translation>
    </message>
    <message>
        <source>Enter your user name and password for the proxy server: %1:%2 (%3).</source>
        <translation>Saisissez votre nom d&apos;utilisateur et votre mot de passe pour le serveur proxy : %1:%2 (%3).</translation>
    </message>
    <message>
        <source>User:</source>
        <translation>Utilisateur :</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Mot de passe :</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>The proxy server refused the user name or password. Enter them again.</source>
        <translation>Le serveur proxy a refusé le nom d’utilisateur ou le mot de passe. Saisissez-les à nouveau.</translation>
    </message>
</context>
<context>
    <name>PellarAboutDialog</name>
    <message>
        <source>About</source>
        <translation>À propos</translation>
    </message>
    <message>
        <source>Version: %1</source>
        <translation>Version : %1</translation>
    </message>
    <message>
        <source>Third-party licenses</source>
        <translation>Licences tierces</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>© %1 %2. All rights reserved.</source>
        <translation>© %1 %2. Tous droits réservés.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>This session is active. Do you want to close the tab, or just end the session and keep the tab open?</source>
        <translation>Cette session est active. Voulez-vous fermer l’onglet, ou seulement mettre fin à la session et garder l’onglet ouvert ?</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>End session and Close tab</source>
        <translation>Mettre fin à la session et fermer l’onglet</translation>
    </message>
    <message>
        <source>End session</source>
        <translation>Mettre fin à la session</translation>
    </message>
</context>
<context>
    <name>ScreenChoosingDialog</name>
    <message>
        <source>Choose screen to share</source>
        <translation>Choisir l&apos;écran à partager</translation>
    </message>
    <message>
        <source>Select the screen you want to share with the end-user.</source>
        <translation>Sélectionnez l&apos;écran que vous souhaitez partager avec l&apos;utilisateur final.</translation>
    </message>
    <message>
        <source>Available Screens</source>
        <translation>Écrans disponibles</translation>
    </message>
    <message>
        <source>Share</source>
        <translation>Partager</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
</context>
<context>
    <name>SettingsDialog</name>
    <message>
        <source>Toggle chat window</source>
        <translation>Afficher/masquer la fenêtre de chat</translation>
    </message>
    <message>
        <source>FullScreen on/off</source>
        <translation>Plein écran activé/désactivé</translation>
    </message>
    <message>
        <source>Take snapshot</source>
        <translation>Prendre un instantané</translation>
    </message>
    <message>
        <source>Send Ctrl+Alt+Del</source>
        <translation>Envoyer Ctrl+Alt+Suppr</translation>
    </message>
    <message>
        <source>End session</source>
        <translation>Terminer la session</translation>
    </message>
    <message>
        <source>Quality indicator</source>
        <translation>Indicateur de qualité</translation>
    </message>
    <message>
        <source>English (US)</source>
        <translation>Anglais (États-Unis)</translation>
    </message>
    <message>
        <source>German</source>
        <translation>Allemand</translation>
    </message>
    <message>
        <source>Spanish</source>
        <translation>Espagnol</translation>
    </message>
    <message>
        <source>French</source>
        <translation>Français</translation>
    </message>
    <message>
        <source>Italian</source>
        <translation>Italien</translation>
    </message>
    <message>
        <source>Brazilian Portuguese</source>
        <translation>Portugais du Brésil</translation>
    </message>
    <message>
        <source>Preferences</source>
        <translation>Préférences</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Général</translation>
    </message>
    <message>
        <source>Keyboard</source>
        <translation>Clavier</translation>
    </message>
    <message>
        <source>Sign in</source>
        <translation>Connexion</translation>
    </message>
    <message>
        <source>Signed in as:</source>
        <translation>Connecté en tant que :</translation>
    </message>
    <message>
        <source>Downloads</source>
        <translation>Téléchargements</translation>
    </message>
    <message>
        <source>Downloads folder:</source>
        <translation>Dossier de téléchargement :</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>Parcourir</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Langue</translation>
    </message>
    <message>
        <source>Theme</source>
        <translation>Thème</translation>
    </message>
    <message>
        <source>Light</source>
        <translation>Clair</translation>
    </message>
    <message>
        <source>Dark</source>
        <translation>Sombre</translation>
    </message>
    <message>
        <source>Keyboard layout</source>
        <translation>Disposition du clavier</translation>
    </message>
    <message>
        <source>Local</source>
        <translation>Local</translation>
    </message>
    <message>
        <source>Remote</source>
        <translation>Distant</translation>
    </message>
    <message>
        <source>Host Key</source>
        <translation>Touche hôte</translation>
    </message>
    <message>
        <source>Add host key combination to release focus from remote computer back to the local machine.</source>
        <translation>Ajoutez une combinaison de touche hôte pour rendre le focus de l&apos;ordinateur distant à la machine locale.</translation>
    </message>
    <message>
        <source>Host key combination:</source>
        <translation>Combinaison de touche hôte :</translation>
    </message>
    <message>
        <source>Disable host key</source>
        <translation>Désactiver la touche hôte</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Rétablir</translation>
    </message>
    <message>
        <source>Reset host key to default value</source>
        <translation>Rétablir la valeur par défaut de la touche hôte</translation>
    </message>
    <message>
        <source>Disabled</source>
        <translation>Désactivée</translation>
    </message>
    <message>
        <source>Delete shortcut</source>
        <translation>Supprimer le raccourci</translation>
    </message>
    <message>
        <source>Reset shortcut to default value</source>
        <translation>Rétablir la valeur par défaut du raccourci</translation>
    </message>
    <message>
        <source>Select folder</source>
        <translation>Sélectionner un dossier</translation>
    </message>
    <message>
        <source>%1 is already the shortcut of &quot;%2&quot;.</source>
        <translation>%1 est déjà le raccourci de « %2 ».</translation>
    </message>
    <message>
        <source>%1 cannot be written. Choose a folder where files can be saved.</source>
        <translation>Impossible d’écrire dans %1. Choisissez un dossier dans lequel les fichiers peuvent être enregistrés.</translation>
    </message>
</context>
<context>
    <name>SideBarSwitcherWidget</name>
    <message>
        <source>Sessions</source>
        <translation>Sessions</translation>
    </message>
    <message>
        <source>Downloads</source>
        <translation>Téléchargements</translation>
    </message>
</context>
<context>
    <name>StyledMessageWidget</name>
    <message>
        <source>Looks like there is something wrong with your network connection. Please check your network and try again.</source>
        <translation>Il semble y avoir un problème avec votre connexion réseau. Vérifiez votre réseau et réessayez.</translation>
    </message>
    <message>
        <source>Try again</source>
        <translation>Réessayer</translation>
    </message>
    <message>
        <source>Signing in to the proxy server was cancelled. The proxy server requires a user name and password: try again to enter them.</source>
        <translation>La connexion au serveur proxy a été annulée. Le serveur proxy exige un nom d’utilisateur et un mot de passe : réessayez pour les saisir.</translation>
    </message>
    <message>
        <source>The server refused the connection. It may be down or restarting: please try again later.</source>
        <translation>Le serveur a refusé la connexion. Il est peut-être arrêté ou en cours de redémarrage : réessayez plus tard.</translation>
    </message>
    <message>
        <source>The server answered with an error (HTTP status %1). It may be having problems: please try again later.</source>
        <translation>Le serveur a répondu par une erreur (statut HTTP %1). Il rencontre peut-être des problèmes : réessayez plus tard.</translation>
    </message>
</context>
<context>
    <name>ThirdPartyLicensesDialog</name>
    <message>
        <source>Third-party licenses</source>
        <translation>Licences tierces</translation>
    </message>
    <message>
        <source>About Qt</source>
        <translation>À propos de Qt</translation>
    </message>
</context>
<context>
    <name>RepairController</name>
    <message>
        <source>Repair</source>
        <translation>Réparer</translation>
    </message>
    <message>
        <source>Repairing will attempt to resolve unexpected issues and reload the Ridivav Zeruvev. You&apos;ll have to sign in again after a hard repair. Running support sessions can be affected.</source>
        <translation>La réparation tentera de résoudre des problèmes inattendus et rechargera Ridivav Zeruvev. Après une réparation complète, vous devrez vous reconnecter. Les sessions d&apos;assistance en cours peuvent être affectées.</translation>
    </message>
    <message>
        <source>Soft repair</source>
        <translation>Réparation légère</translation>
    </message>
    <message>
        <source>Hard repair</source>
        <translation>Réparation complète</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
</context>
<context>
    <name>NoticeBar</name>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>Close notice</source>
        <translation>Fermer la notification</translation>
    </message>
</context>
</TS>
