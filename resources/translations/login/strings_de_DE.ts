<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>LoginOrchestrator</name>
    <message>
        <source>Authentication complete</source>
        <translation>Authentifizierung abgeschlossen</translation>
    </message>
    <message>
        <source>You may now close this window.</source>
        <translation>Sie können dieses Fenster jetzt schließen.</translation>
    </message>
    <message>
        <source>What&apos;s new in the Vantorel Pellar Ridivav Technician Zeruvev</source>
        <translation>Neuigkeiten in Vantorel Pellar Ridivav Technician Zeruvev</translation>
    </message>
    <message>
        <source>© %1 Vantorel Pellar. All rights reserved.</source>
        <translation>© %1 Vantorel Pellar. Alle Rechte vorbehalten.</translation>
    </message>
    <message>
        <source>This is not the sign-in reply the console is waiting for. Return to the console and sign in again.</source>
        <translation>Dies ist nicht die Anmeldeantwort, auf die die Konsole wartet. Kehren Sie zur Konsole zurück und melden Sie sich erneut an.</translation>
    </message>
    <message>
        <source>The sign-in was not completed. Return to the console and sign in again.</source>
        <translation>Die Anmeldung wurde nicht abgeschlossen. Kehren Sie zur Konsole zurück und melden Sie sich erneut an.</translation>
    </message>
</context>
</TS>
