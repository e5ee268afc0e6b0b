<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>BetaDownloadsMenuController</name>
    <message>
        <source>%1 (%2% completed)</source>
        <translation>%1 (%2% terminé)</translation>
    </message>
    <message>
        <source>%1 (Canceled)</source>
        <translation>%1 (Annulé)</translation>
    </message>
    <message>
        <source>%1 (Failed)</source>
        <translation>%1 (Échec)</translation>
    </message>
    <message>
        <source>No downloads available yet</source>
        <translation>Aucun téléchargement pour le moment</translation>
    </message>
</context>
<context>
    <name>WebZeruvevView</name>
    <message>
        <source>Exit full screen</source>
        <translation>Quitter le plein écran</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copier</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>Couper</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>Coller</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Précédent</translation>
    </message>
    <message>
        <source>Forward</source>
        <translation>Suivant</translation>
    </message>
    <message>
        <source>Repair...</source>
        <translation>Réparer...</translation>
    </message>
    <message>
        <source>Reload</source>
        <translation>Recharger</translation>
    </message>
    <message>
        <source>Export logs...</source>
        <translation>Exporter les journaux...</translation>
    </message>
    <message>
        <source>Export diagnostic data...</source>
        <translation>Exporter les données de diagnostic...</translation>
    </message>
    <message>
        <source>About</source>
        <translation>À propos</translation>
    </message>
    <message>
        <source>File Manager room ID: %1.

The ID was automatically copied to the clipboard.</source>
        <translation>ID de la salle du gestionnaire de fichiers : %1.

L'ID a été copié automatiquement dans le presse-papiers.</translation>
    </message>
    <message>
        <source>WebEngine Render Process terminated. Status: %1. ExitCode: %2.</source>
        <translation>Processus de rendu WebEngine terminé. État : %1. Code de sortie : %2.</translation>
    </message>
    <message>
        <source>WebEngine Render Process crashed. Please visit our support page for possible solutions: </source>
        <translation>Le processus de rendu WebEngine a planté. Consultez notre page d'assistance pour des solutions possibles : </translation>
    </message>
</context>
</TS>
