<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it_IT">
<context>
    <name>LoginOrchestrator</name>
    <message>
        <source>Authentication complete</source>
        <translation>Autenticazione completata</translation>
    </message>
    <message>
        <source>You may now close this window.</source>
        <translation>Ora è possibile chiudere questa finestra.</translation>
    </message>
    <message>
        <source>What&apos;s new in the Vantorel Pellar Ridivav Technician Zeruvev</source>
        <translation>Novità di Vantorel Pellar Ridivav Technician Zeruvev</translation>
    </message>
    <message>
        <source>© %1 Vantorel Pellar. All rights reserved.</source>
        <translation>© %1 Vantorel Pellar. Tutti i diritti riservati.</translation>
    </message>
    <message>
        <source>This is not the sign-in reply the console is waiting for. Return to the console and sign in again.</source>
        <translation>Questa non è la risposta di accesso attesa dalla console. Torna alla console e accedi di nuovo.</translation>
    </message>
    <message>
        <source>The sign-in was not completed. Return to the console and sign in again.</source>
        <translation>L&apos;accesso non è stato completato. Torna alla console e accedi di nuovo.</translation>
    </message>
</context>
</TS>
