<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it_IT">
<context>
    <name>QObject</name>
    <message>
        <source>The application data directory can&apos;t be created. Some functions might not work properly. Contact your IT department.</source>
        <translation>Impossibile creare la cartella dei dati dell&apos;applicazione. Alcune funzioni potrebbero non funzionare correttamente. Contatta il tuo reparto IT.</translation>
    </message>
</context>
</TS>
