<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR">
<context>
    <name>QObject</name>
    <message>
        <source>About %1</source>
        <translation>Sobre o %1</translation>
    </message>
    <message>
        <source>Preferences...</source>
        <translation>Preferências...</translation>
    </message>
    <message>
        <source>Check for updates</source>
        <translation>Verificar atualizações</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Ajuda</translation>
    </message>
    <message>
        <source>Sign out</source>
        <translation>Sair</translation>
    </message>
    <message>
        <source>View unattended devices</source>
        <translation>Ver dispositivos não assistidos</translation>
    </message>
    <message>
        <source>Repair...</source>
        <translation>Reparar...</translation>
    </message>
    <message>
        <source>Quit %1</source>
        <translation>Sair do %1</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>Recortar</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copiar</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>Colar</translation>
    </message>
    <message>
        <source>Select all</source>
        <translation>Selecionar tudo</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Pesquisar</translation>
    </message>
    <message>
        <source>Create new session</source>
        <translation>Criar nova sessão</translation>
    </message>
    <message>
        <source>Create new Camera share session</source>
        <translation>Criar nova sessão de compartilhamento de câmera</translation>
    </message>
    <message>
        <source>Join session</source>
        <translation>Entrar na sessão</translation>
    </message>
    <message>
        <source>Invite agent</source>
        <translation>Convidar agente</translation>
    </message>
    <message>
        <source>Transfer session</source>
        <translation>Transferir sessão</translation>
    </message>
    <message>
        <source>End session</source>
        <translation>Encerrar sessão</translation>
    </message>
    <message>
        <source>Go to Support home</source>
        <translation>Ir para o início do Suporte</translation>
    </message>
    <message>
        <source>Toggle clipboard sync</source>
        <translation>Alternar sincronização da área de transferência</translation>
    </message>
    <message>
        <source>Switch monitor</source>
        <translation>Alternar monitor</translation>
    </message>
    <message>
        <source>Add device</source>
        <translation>Adicionar dispositivo</translation>
    </message>
    <message>
        <source>Turn on admin mode</source>
        <translation>Ativar modo de administrador</translation>
    </message>
    <message>
        <source>Reboot device</source>
        <translation>Reiniciar dispositivo</translation>
    </message>
    <message>
        <source>Send file</source>
        <translation>Enviar arquivo</translation>
    </message>
    <message>
        <source>Create snapshot</source>
        <translation>Criar instantâneo</translation>
    </message>
    <message>
        <source>Share your screen</source>
        <translation>Compartilhar sua tela</translation>
    </message>
    <message>
        <source>Chat</source>
        <translation>Chat</translation>
    </message>
    <message>
        <source>File browser</source>
        <translation>Navegador de arquivos</translation>
    </message>
    <message>
        <source>Device info</source>
        <translation>Informações do dispositivo</translation>
    </message>
    <message>
        <source>Notes</source>
        <translation>Notas</translation>
    </message>
    <message>
        <source>Zeruvev dashboard</source>
        <translation>Painel do Zeruvev</translation>
    </message>
    <message>
        <source>Unattended devices</source>
        <translation>Dispositivos não assistidos</translation>
    </message>
    <message>
        <source>Go to downloads folder</source>
        <translation>Ir para a pasta de downloads</translation>
    </message>
    <message>
        <source>Actual size</source>
        <translation>Tamanho real</translation>
    </message>
    <message>
        <source>Scale to fit</source>
        <translation>Ajustar à janela</translation>
    </message>
    <message>
        <source>Zoom in</source>
        <translation>Aumentar zoom</translation>
    </message>
    <message>
        <source>Zoom out</source>
        <translation>Diminuir zoom</translation>
    </message>
    <message>
        <source>Toggle full screen mode</source>
        <translation>Alternar modo de tela cheia</translation>
    </message>
    <message>
        <source>Go to Devices</source>
        <translation>Ir para Dispositivos</translation>
    </message>
    <message>
        <source>Go to Support</source>
        <translation>Ir para Suporte</translation>
    </message>
    <message>
        <source>Go to Helpdesk</source>
        <translation>Ir para Helpdesk</translation>
    </message>
    <message>
        <source>Go to Reporting</source>
        <translation>Ir para Relatórios</translation>
    </message>
    <message>
        <source>Telemetry Browser</source>
        <translation>Navegador de telemetria</translation>
    </message>
    <message>
        <source>Initiate OAuth login</source>
        <translation>Iniciar login OAuth</translation>
    </message>
    <message>
        <source>Reconnecting</source>
        <translation>Reconectando</translation>
    </message>
    <message>
        <source>Idle</source>
        <translation>Ociosa</translation>
    </message>
    <message>
        <source>Creating session</source>
        <translation>Criando sessão</translation>
    </message>
    <message>
        <source>In session</source>
        <translation>Em sessão</translation>
    </message>
    <message>
        <source>Remote control</source>
        <translation>Controle remoto</translation>
    </message>
    <message>
        <source>Remote view</source>
        <translation>Visualização remota</translation>
    </message>
    <message>
        <source>Session moved</source>
        <translation>Sessão movida</translation>
    </message>
    <message>
        <source>Session transferred</source>
        <translation>Sessão transferida</translation>
    </message>
    <message>
        <source>Wrap-up session</source>
        <translation>Finalização da sessão</translation>
    </message>
    <message>
        <source>Session ended</source>
        <translation>Sessão encerrada</translation>
    </message>
    <message>
        <source>Session report</source>
        <translation>Relatório da sessão</translation>
    </message>
    <message>
        <source>Agent screen share</source>
        <translation>Compartilhamento de tela do agente</translation>
    </message>
    <message>
        <source>Customer</source>
        <translation>Cliente</translation>
    </message>
    <message>
        <source>Zeruvev</source>
        <translation>Zeruvev</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>Carregando...</translation>
    </message>
</context>
<context>
    <name>SessionMenuController</name>
    <message>
        <source>%1 Session (%2)</source>
        <translation>Sessão de %1 (%2)</translation>
    </message>
    <message>
        <source>%1</source>
        <translation>%1</translation>
    </message>
    <message>
        <source>%1 Session</source>
        <translation>Sessão de %1</translation>
    </message>
</context>
<context>
    <name>SystemMenuController</name>
    <message>
        <source>File</source>
        <translation>Arquivo</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Editar</translation>
    </message>
    <message>
        <source>Session</source>
        <translation>Sessão</translation>
    </message>
    <message>
        <source>Tools</source>
        <translation>Ferramentas</translation>
    </message>
    <message>
        <source>View</source>
        <translation>Exibir</translation>
    </message>
    <message>
        <source>Downloads</source>
        <translation>Downloads</translation>
    </message>
    <message>
        <source>Developer</source>
        <translation>Desenvolvedor</translation>
    </message>
</context>
</TS>
