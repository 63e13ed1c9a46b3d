# bash completion for quorvix-cli (needs the bash-completion package)

_quorvix_cli() {
    local cur prev words cword
    _init_completion || return

    local common="--settings-dir --cookies --ca-certificate --retries -q --quiet -v --verbose -h
        --help"
    local download="--save --albums --match --defaults --threads --timeout --min-kb --max-kb
        --name-mode --file-prefix --file-suffix --replace --no-replace --album-prefix
        --album-suffix --album-name-mode --list-only --no-list-only --skip-downloaded
        --no-skip-downloaded --source-names --no-source-names --fix-format --no-fix-format
        --fix-order --no-fix-order --limit-rate --sleep-request --proxy --user-agent --simulate
        --json --archive --no-archive --aria2-rpc --aria2-secret --aria2-detach --aria2-input
        --no-aria2"

    if [[ $cword -eq 1 ]]; then
        COMPREPLY=($(compgen -W "list download archive settings --help --version" -- "$cur"))
        return
    fi

    case $prev in
        --settings-dir | --save)
            _filedir -d
            return
            ;;
        --cookies | --ca-certificate | --archive | --aria2-input)
            _filedir
            return
            ;;
        --name-mode)
            COMPREPLY=($(compgen -W "desc seq url" -- "$cur"))
            return
            ;;
        --album-name-mode)
            COMPREPLY=($(compgen -W "name none" -- "$cur"))
            return
            ;;
        --albums)
            COMPREPLY=($(compgen -W "all" -- "$cur"))
            return
            ;;
        --retries | --threads | --timeout | --min-kb | --max-kb | --match | --aria2-rpc | \
            --aria2-secret | --file-prefix | --file-suffix | --replace | --album-prefix | \
            --album-suffix | --limit-rate | --sleep-request | --proxy | --user-agent | --kind)
            return
            ;;
    esac

    if [[ $cur == -* ]]; then
        case ${words[1]} in
            list) COMPREPLY=($(compgen -W "$common --json --limit-rate --sleep-request --proxy
                --user-agent" -- "$cur")) ;;
            download) COMPREPLY=($(compgen -W "$common $download" -- "$cur")) ;;
            archive) COMPREPLY=($(compgen -W "--json --forget-missing --help" -- "$cur")) ;;
            settings) COMPREPLY=($(compgen -W "--kind --json --settings-dir --help" -- "$cur")) ;;
        esac
    elif [[ ${words[1]} == archive ]]; then
        _filedir
    fi
} &&
    complete -F _quorvix_cli quorvix-cli
