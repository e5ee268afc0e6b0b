<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR">
<context>
    <name>LoadingWidgetVindle</name>
    <message>
        <source>Loading application...</source>
        <translation>Carregando o aplicativo...</translation>
    </message>
    <message>
        <source>Creating session...</source>
        <translation>Criando a sessão...</translation>
    </message>
</context>
<context>
    <name>LoadingWidgetXQZ</name>
    <message>
        <source>Loading application...</source>
        <translation>Carregando o aplicativo...</translation>
    </message>
    <message>
        <source>Creating session...</source>
        <translation>Criando a sessão...</translation>
    </message>
</context>
<context>
    <name>LoginWidget</name>
    <message>
        <source>You are not signed in to the desktop console.</source>
        <translation>Você não está conectado ao console da área de trabalho.</translation>
    </message>
    <message>
        <source>Something went wrong. Try again.</source>
        <translation>Algo deu errado. Tente novamente.</translation>
    </message>
    <message>
        <source>Sign in</source>
        <translation>Entrar</translation>
    </message>
    <message>
        <source>You are not signed in to the Ridivav Zeruvev.</source>
        <translation>Você não está conectado ao Ridivav Zeruvev.</translation>
    </message>
</context>
<context>
    <name>ProxyCredentialsDialog</name>
    <message>
        <source>Enter proxy credentials</source>
        <translation>Insira as credenciais do proxy</translation>
    </message>
    <message>
        <source>Enter your user name and password for the proxy server: %1:%2 (%3).</source>
        <translation>Insira seu nome de usuário e sua senha para o servidor proxy: %1:%2 (%3).</translation>
    </message>
    <message>
        <source>User:</source>
        <translation>Usuário:</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Senha:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>This session is active. Do you want to close the tab, or just end the session and keep the tab open?</source>
        <translation>Esta sessão está ativa. Deseja fechar a guia ou apenas encerrar a sessão e manter a guia aberta?</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>End session and Close tab</source>
        <translation>Encerrar sessão e fechar guia</translation>
    </message>
    <message>
        <source>End session</source>
        <translation>Encerrar sessão</translation>
    </message>
</context>
<context>
    <name>ScreenChoosingDialog</name>
    <message>
        <source>Choose screen to share</source>
        <translation>Escolher a tela para compartilhar</translation>
    </message>
    <message>
        <source>Select the screen you want to share with the end-user.</source>
        <translation>Selecione a tela que você deseja compartilhar com o usuário final.</translation>
    </message>
    <message>
        <source>Available Screens</source>
        <translation>Telas disponíveis</translation>
    </message>
    <message>
        <source>Share</source>
        <translation>Compartilhar</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
</context>
<context>
    <name>SideBarSwitcherWidget</name>
    <message>
        <source>Sessions</source>
        <translation>Sessões</translation>
    </message>
    <message>
        <source>Downloads</source>
        <translation>Downloads</translation>
    </message>
</context>
<context>
    <name>StyledMessageWidget</name>
    <message>
        <source>Looks like there is something wrong with your network connection. Please check your network and try again.</source>
        <translation>Parece que há algo errado com sua conexão de rede. Verifique sua rede e tente novamente.</translation>
    </message>
    <message>
        <source>Try again</source>
        <translation>Tentar novamente</translation>
    </message>
</context>
</TS>
