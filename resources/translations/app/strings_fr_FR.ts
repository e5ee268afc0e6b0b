<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>QObject</name>
    <message>
        <source>The application data directory can&apos;t be created. Some functions might not work properly. Contact your IT department.</source>
        <translation>Impossible de créer le dossier de données de l&apos;application. Certaines fonctions risquent de ne pas fonctionner correctement. Contactez votre service informatique.</translation>
    </message>
</context>
</TS>
