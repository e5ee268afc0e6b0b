<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR">
<context>
    <name>LoginOrchestrator</name>
    <message>
        <source>Authentication complete</source>
        <translation>Autenticação concluída</translation>
    </message>
    <message>
        <source>You may now close this window.</source>
        <translation>Você já pode fechar esta janela.</translation>
    </message>
    <message>
        <source>What&apos;s new in the Vantorel Pellar Ridivav Technician Zeruvev</source>
        <translation>Novidades do Vantorel Pellar Ridivav Technician Zeruvev</translation>
    </message>
    <message>
        <source>© %1 Vantorel Pellar. All rights reserved.</source>
        <translation>© %1 Vantorel Pellar. Todos os direitos reservados.</translation>
    </message>
    <message>
        <source>This is not the sign-in reply the console is waiting for. Return to the console and sign in again.</source>
        <translation>Esta não é a resposta de login que o console está aguardando. Volte ao console e faça login novamente.</translation>
    </message>
    <message>
        <source>The sign-in was not completed. Return to the console and sign in again.</source>
        <translation>O login não foi concluído. Volte ao console e faça login novamente.</translation>
    </message>
</context>
</TS>
