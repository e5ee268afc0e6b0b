<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>LoginOrchestrator</name>
    <message>
        <source>Authentication complete</source>
        <translation>Authentification terminée</translation>
    </message>
    <message>
        <source>You may now close this window.</source>
        <translation>Vous pouvez maintenant fermer cette fenêtre.</translation>
    </message>
    <message>
        <source>What&apos;s new in the Vantorel Pellar Ridivav Technician Zeruvev</source>
        <translation>Nouveautés de Vantorel Pellar Ridivav Technician Zeruvev</translation>
    </message>
    <message>
        <source>© %1 Vantorel Pellar. All rights reserved.</source>
        <translation>© %1 Vantorel Pellar. Tous droits réservés.</translation>
    </message>
    <message>
        <source>This is not the sign-in reply the console is waiting for. Return to the console and sign in again.</source>
        <translation>Ce n&apos;est pas la réponse de connexion attendue par la console. Revenez à la console et connectez-vous à nouveau.</translation>
    </message>
    <message>
        <source>The sign-in was not completed. Return to the console and sign in again.</source>
        <translation>La connexion n&apos;a pas abouti. Revenez à la console et connectez-vous à nouveau.</translation>
    </message>
</context>
</TS>
