<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>MainWindow</name>
    <message>
        <source>Download started</source>
        <translation>Téléchargement commencé</translation>
    </message>
    <message>
        <source>File will be saved at: %1.</source>
        <translation>Le fichier sera enregistré dans : %1.</translation>
    </message>
    <message>
        <source>Download finished</source>
        <translation>Téléchargement terminé</translation>
    </message>
    <message>
        <source>File successfully downloaded: %1.</source>
        <translation>Fichier téléchargé avec succès : %1.</translation>
    </message>
    <message>
        <source>Session not created</source>
        <translation>Session non créée</translation>
    </message>
    <message>
        <source>The console has no usable address for the sessions service.</source>
        <translation>La console n&apos;a pas d&apos;adresse utilisable pour le service de sessions.</translation>
    </message>
    <message>
        <source>The sessions service did not accept the sign-in. Please try again in a moment.</source>
        <translation>Le service de sessions n&apos;a pas accepté la connexion. Veuillez réessayer dans un instant.</translation>
    </message>
    <message>
        <source>The sessions service could not be reached: %1</source>
        <translation>Le service de sessions est injoignable : %1</translation>
    </message>
    <message>
        <source>The answer of the sessions service could not be read.</source>
        <translation>La réponse du service de sessions n&apos;a pas pu être lue.</translation>
    </message>
    <message>
        <source>Signed out</source>
        <translation>Déconnecté</translation>
    </message>
    <message>
        <source>Your sign-in has expired. Please sign in again.</source>
        <translation>Votre connexion a expiré. Veuillez vous reconnecter.</translation>
    </message>
    <message>
        <source>Session not ended</source>
        <translation>Session non terminée</translation>
    </message>
    <message>
        <source>The console is not open.</source>
        <translation>La console n'est pas ouverte.</translation>
    </message>
    <message>
        <source>No support session is active.</source>
        <translation>Aucune session d'assistance n'est active.</translation>
    </message>
    <message>
        <source>The console is not connected. Please try again once it has loaded.</source>
        <translation>La console n'est pas connectée. Veuillez réessayer une fois qu'elle est chargée.</translation>
    </message>
    <message>
        <source>Download failed</source>
        <translation>Échec du téléchargement</translation>
    </message>
    <message>
        <source>%1 was not downloaded: %2</source>
        <translation>%1 n’a pas été téléchargé : %2</translation>
    </message>
    <message>
        <source>Please sign in first, then create the session again.</source>
        <translation>Veuillez d’abord vous connecter, puis créer à nouveau la session.</translation>
    </message>
    <message>
        <source>The link does not lead to the console&apos;s site.</source>
        <translation>Le lien ne mène pas au site de la console.</translation>
    </message>
    <message>
        <source>The console does not open links from outside in it, even once you are signed in. Please sign in and find the page in the console.</source>
        <translation>La console n’ouvre pas de liens venant de l’extérieur, même une fois que vous êtes connecté. Veuillez vous connecter et trouver la page dans la console.</translation>
    </message>
    <message>
        <source>The console is already open and does not open links from outside in it. Please find the page in the console.</source>
        <translation>La console est déjà ouverte et n’y ouvre pas de liens venant de l’extérieur. Veuillez trouver la page dans la console.</translation>
    </message>
    <message>
        <source>Link not opened</source>
        <translation>Lien non ouvert</translation>
    </message>
    <message>
        <source>File not opened</source>
        <translation>Fichier non ouvert</translation>
    </message>
    <message>
        <source>No program could open %1. It is saved in %2.</source>
        <translation>Aucun programme n’a pu ouvrir %1. Il est enregistré dans %2.</translation>
    </message>
    <message>
        <source>Folder not shown</source>
        <translation>Dossier non affiché</translation>
    </message>
    <message>
        <source>No program could show the folder of %1. It is saved in %2.</source>
        <translation>Aucun programme n’a pu afficher le dossier de %1. Il est enregistré dans %2.</translation>
    </message>
</context>
</TS>
