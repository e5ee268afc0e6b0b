<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>ChartWithApplicationEventsAndRunTime</name>
    <message>
        <source>Events</source>
        <translation>Événements</translation>
    </message>
    <message>
        <source>Started</source>
        <translation>Démarré</translation>
    </message>
    <message>
        <source>Run time (s)</source>
        <translation>Durée d&apos;exécution (s)</translation>
    </message>
</context>
<context>
    <name>TelemetryBrowser</name>
    <message>
        <source>Telemetry Browser</source>
        <translation>Navigateur de télémétrie</translation>
    </message>
    <message>
        <source>Database</source>
        <translation>Base de données</translation>
    </message>
    <message>
        <source>File path:</source>
        <translation>Chemin du fichier :</translation>
    </message>
    <message>
        <source>Instance:</source>
        <translation>Instance :</translation>
    </message>
    <message>
        <source>Summary</source>
        <translation>Résumé</translation>
    </message>
    <message>
        <source>Events:</source>
        <translation>Événements :</translation>
    </message>
    <message>
        <source>Process IDs:</source>
        <translation>ID des processus :</translation>
    </message>
    <message>
        <source>Application events:</source>
        <translation>Événements de l&apos;application :</translation>
    </message>
    <message>
        <source>Start time:</source>
        <translation>Heure de début :</translation>
    </message>
    <message>
        <source>End time:</source>
        <translation>Heure de fin :</translation>
    </message>
    <message>
        <source>Run time:</source>
        <translation>Durée d&apos;exécution :</translation>
    </message>
    <message>
        <source>CPU logical core count:</source>
        <translation>Nombre de cœurs logiques du processeur :</translation>
    </message>
    <message>
        <source>CPU frequency (MHz):</source>
        <translation>Fréquence du processeur (MHz) :</translation>
    </message>
    <message>
        <source>RAM size (MiB):</source>
        <translation>Taille de la RAM (Mio) :</translation>
    </message>
    <message>
        <source>RAM usage (%):</source>
        <translation>Utilisation de la RAM (%) :</translation>
    </message>
    <message>
        <source>Process Memory</source>
        <translation>Mémoire des processus</translation>
    </message>
    <message>
        <source>Process CPU</source>
        <translation>Processeur des processus</translation>
    </message>
    <message>
        <source>Process GPU Time</source>
        <translation>Temps GPU des processus</translation>
    </message>
    <message>
        <source>Process GPU Memory</source>
        <translation>Mémoire GPU des processus</translation>
    </message>
    <message>
        <source>Page File</source>
        <translation>Fichier d&apos;échange</translation>
    </message>
    <message>
        <source>Physical Memory</source>
        <translation>Mémoire physique</translation>
    </message>
    <message>
        <source>CPU Frequency</source>
        <translation>Fréquence du processeur</translation>
    </message>
    <message>
        <source>GPU Time</source>
        <translation>Temps GPU</translation>
    </message>
    <message>
        <source>GPU Memory</source>
        <translation>Mémoire GPU</translation>
    </message>
    <message>
        <source>Load current events</source>
        <translation>Charger les événements actuels</translation>
    </message>
    <message>
        <source>Load database file</source>
        <translation>Charger un fichier de base de données</translation>
    </message>
    <message>
        <source>Mean: %1, Min: %2, Max: %3</source>
        <translation>Moyenne : %1, min. : %2, max. : %3</translation>
    </message>
    <message>
        <source>The telemetry database in %1 could not be opened.</source>
        <translation>Impossible d&apos;ouvrir la base de données de télémétrie dans %1.</translation>
    </message>
    <message>
        <source>Open database file</source>
        <translation>Ouvrir un fichier de base de données</translation>
    </message>
    <message>
        <source>the file cannot be read (%1)</source>
        <translation>le fichier est illisible (%1)</translation>
    </message>
    <message>
        <source>it declares more than %1 MiB of data</source>
        <translation>il annonce plus de %1 Mio de données</translation>
    </message>
    <message>
        <source>it is not a telemetry export file</source>
        <translation>ce n&apos;est pas un fichier d&apos;exportation de télémétrie</translation>
    </message>
    <message>
        <source>it declares far more data than it holds</source>
        <translation>il annonce bien plus de données qu&apos;il n&apos;en contient</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Decompressing %p%</source>
        <translation>Décompression : %p%</translation>
    </message>
    <message>
        <source>Reading events %p%</source>
        <translation>Lecture des événements : %p%</translation>
    </message>
    <message>
        <source>its decompressed copy cannot be written (%1)</source>
        <translation>sa copie décompressée ne peut pas être écrite (%1)</translation>
    </message>
    <message>
        <source>it does not hold an undamaged database</source>
        <translation>il ne contient pas de base de données intacte</translation>
    </message>
    <message>
        <source>it holds a database without the telemetry tables</source>
        <translation>il contient une base de données sans les tables de télémétrie</translation>
    </message>
    <message>
        <source>The file %1 could not be loaded: %2.</source>
        <translation>Impossible de charger le fichier %1 : %2.</translation>
    </message>
    <message>
        <source>The events of the instance %1 could not be read.</source>
        <translation>Impossible de lire les événements de l&apos;instance %1.</translation>
    </message>
    <message>
        <source>Reset zoom</source>
        <translation>Réinitialiser le zoom</translation>
    </message>
    <message>
        <source>X=%1; Y=%2, Series=%3</source>
        <translation>X=%1 ; Y=%2, Série=%3</translation>
    </message>
    <message>
        <source>Working set size (MiB)</source>
        <translation>Taille de la plage de travail (Mio)</translation>
    </message>
    <message>
        <source>Peak (%1)</source>
        <translation>Pic (%1)</translation>
    </message>
    <message>
        <source>Current (%1)</source>
        <translation>Actuel (%1)</translation>
    </message>
    <message>
        <source>CPU Time (%)</source>
        <translation>Temps processeur (%)</translation>
    </message>
    <message>
        <source>CPU Time (%1)</source>
        <translation>Temps processeur (%1)</translation>
    </message>
    <message>
        <source>GPU Time (%)</source>
        <translation>Temps GPU (%)</translation>
    </message>
    <message>
        <source>GPU Memory (MiB)</source>
        <translation>Mémoire GPU (Mio)</translation>
    </message>
    <message>
        <source>Local</source>
        <translation>Locale</translation>
    </message>
    <message>
        <source>Shared</source>
        <translation>Partagée</translation>
    </message>
    <message>
        <source>Size (MiB)</source>
        <translation>Taille (Mio)</translation>
    </message>
    <message>
        <source>Total</source>
        <translation>Total</translation>
    </message>
    <message>
        <source>Available</source>
        <translation>Disponible</translation>
    </message>
    <message>
        <source>Frequency (MHz)</source>
        <translation>Fréquence (MHz)</translation>
    </message>
    <message>
        <source>Memory</source>
        <translation>Mémoire</translation>
    </message>
</context>
</TS>
