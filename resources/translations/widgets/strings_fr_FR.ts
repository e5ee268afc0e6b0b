<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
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
</context>
</TS>
