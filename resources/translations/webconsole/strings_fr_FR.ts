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
<context>
    <name>PrintDialog</name>
    <message>
        <source>Print</source>
        <translation>Imprimer</translation>
    </message>
    <message>
        <source>0 pages</source>
        <translation>0 pages</translation>
    </message>
    <message>
        <source>Destination</source>
        <translation>Destination</translation>
    </message>
    <message>
        <source>Pages</source>
        <translation>Pages</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Toutes</translation>
    </message>
    <message>
        <source>Even</source>
        <translation>Paires</translation>
    </message>
    <message>
        <source>Odd</source>
        <translation>Impaires</translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>Personnalisé</translation>
    </message>
    <message>
        <source>e.g. 2-6, 9, 12-16</source>
        <translation>p. ex. 2-6, 9, 12-16</translation>
    </message>
    <message>
        <source>Set</source>
        <translation>Appliquer</translation>
    </message>
    <message>
        <source>Resolution</source>
        <translation>Résolution</translation>
    </message>
    <message>
        <source>dpi</source>
        <translation>ppp</translation>
    </message>
    <message>
        <source>Page setup</source>
        <translation>Mise en page</translation>
    </message>
    <message>
        <source>Save to PDF</source>
        <translation>Enregistrer au format PDF</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Enregistrer</translation>
    </message>
    <message>
        <source>page</source>
        <translation>page</translation>
    </message>
    <message>
        <source>pages</source>
        <translation>pages</translation>
    </message>
    <message>
        <source>Rendering page %1 (%2 of %3)</source>
        <translation>Rendu de la page %1 (%2 sur %3)</translation>
    </message>
    <message>
        <source>Printing...</source>
        <translation>Impression...</translation>
    </message>
    <message>
        <source>Printing failed</source>
        <translation>Échec de l&apos;impression</translation>
    </message>
</context>
<context>
    <name>PrintDialogProgressOverlay</name>
    <message>
        <source>Generating preview...</source>
        <translation>Génération de l&apos;aperçu...</translation>
    </message>
</context>
<context>
    <name>WebZeruvevView</name>
    <message>
        <source>Save to PDF</source>
        <translation>Enregistrer au format PDF</translation>
    </message>
    <message>
        <source>Failed to save PDF at the selected location</source>
        <translation>Impossible d'enregistrer le PDF à l'emplacement choisi</translation>
    </message>
</context>
<context>
    <name>PdfRenderWorker</name>
    <message>
        <source>The printer could not be opened.</source>
        <translation>Impossible d'ouvrir l'imprimante.</translation>
    </message>
</context>
<context>
    <name>DownloadController</name>
    <message>
        <source>The downloads folder %1 cannot be written. Choose another one in Preferences.</source>
        <translation>Impossible d’écrire dans le dossier de téléchargement %1. Choisissez-en un autre dans les Préférences.</translation>
    </message>
    <message>
        <source>The connection broke off before the whole file arrived.</source>
        <translation>La connexion a été interrompue avant que le fichier complet ne soit arrivé.</translation>
    </message>
    <message>
        <source>The download was interrupted (reason %1).</source>
        <translation>Le téléchargement a été interrompu (motif %1).</translation>
    </message>
</context>
</TS>
